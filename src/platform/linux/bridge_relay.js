// Runs in our private script world in every frame: the page's scripts cannot see or change
// it. It stamps each request with the real address of its document and with the identity our
// web-process extension put into this world before the document's scripts ran: the page (web
// view) it belongs to and whether it is that page's main frame. Without that stamp nothing is
// granted.
//
// document.open() erases the listeners below along with the page's; they are added again
// whenever the document's children are replaced (see the page side for how a request that
// arrives before that is retried).
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  // The handler names are filled in by the shell from the names it registers them under.
  var handler = handlers && handlers['@MESSAGE_HANDLER@'];
  if (!handler) return;
  var stamp = window.__orvantaStamp || { page: -1, main: false };
  var listeners = [];
  function on(target, type, listener, capture) {
    listeners.push([target, type, listener, capture === true]);
  }
  // Adding the same listener again changes nothing, so this can run as often as needed.
  function listen() {
    for (var i = 0; i < listeners.length; i++) {
      listeners[i][0].addEventListener(listeners[i][1], listeners[i][2], listeners[i][3]);
    }
  }
  function reply(id, ok, value) {
    var detail = JSON.stringify(ok ? { id: id, ok: true, value: value } : { id: id, ok: false, error: value });
    var event = new CustomEvent('orvanta-ipc-reply', { detail: detail, cancelable: true });
    // The page side cancels the answers it takes. One that found no listener (the document was
    // rewritten while the call was on its way) is sent again once the page side listens again.
    if (document.dispatchEvent(event)) {
      setTimeout(function () {
        document.dispatchEvent(new CustomEvent('orvanta-ipc-reply', { detail: detail }));
      }, 0);
    }
  }
  // Links and forms of the main frame that lead to addresses WebKit never loads (mailto:,
  // tel:, ...) are reported, so the application can carry out its link rules for them; the web
  // view cannot say which frame such a navigation came from, and a frame's are not followed.
  var navigations = handlers['@NAVIGATION_HANDLER@'];
  var loads = /^(https?|data|blob|about|file|javascript|orvanta):/i;
  function report(url) {
    if (!url || loads.test(url)) return;
    navigations.postMessage(String(stamp.page) + '\n1\n' + String(location.href) + '\n' + url);
  }
  function sameFrame(target) {
    target = String(target || '').toLowerCase();
    return target === '' || target === '_self' || target === '_top' || target === '_parent';
  }
  if (stamp.main === true && navigations) {
    // Reported once the page's own handlers have run, unless one of them cancelled it.
    on(window, 'click', function (event) {
      if (event.button !== 0) return;
      var path = event.composedPath ? event.composedPath() : [event.target];
      for (var i = 0; i < path.length; i++) {
        var node = path[i];
        if (node && (node.localName === 'a' || node.localName === 'area') && node.href) {
          if (!sameFrame(node.target)) return;
          var url = String(node.href);
          setTimeout(function () { if (!event.defaultPrevented) report(url); }, 0);
          return;
        }
      }
    }, true);
    on(window, 'submit', function (event) {
      var form = event.target;
      if (!form || !sameFrame(form.target)) return;
      var url = String(form.action);
      setTimeout(function () { if (!event.defaultPrevented) report(url); }, 0);
    }, true);
  }
  on(document, 'orvanta-ipc-request', function (event) {
    // Tells the page side the request was taken.
    event.preventDefault();
    var request;
    try { request = JSON.parse(String(event.detail)); } catch (e) { return; }
    if (!request || typeof request.id !== 'number') return;
    var message;
    try {
      message = JSON.stringify({ cmd: request.cmd, args: request.args });
    } catch (e) {
      // Arguments too deep (or otherwise impossible) to encode: still one answer per call.
      var name = typeof request.cmd === 'string' ? request.cmd : '';
      reply(request.id, false, 'invalid args for command `' + name + '`: cannot be encoded');
      return;
    }
    // One string: page id, main-frame flag and address on the first three lines (an address
    // never holds a raw line break), the command after them. One string keeps the application's
    // side to a single value per call.
    var text = String(stamp.page) + '\n' + (stamp.main === true ? '1' : '0') + '\n' +
      String(location.href) + '\n' + message;
    handler.postMessage(text).then(
      function (value) { reply(request.id, true, value); },
      function (error) { reply(request.id, false, error && error.message !== undefined ? error.message : String(error)); });
  });
  listen();
  new MutationObserver(listen).observe(document, { childList: true });
})();
