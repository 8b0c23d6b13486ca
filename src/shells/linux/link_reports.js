// Runs in our private script world in every frame: the page's scripts cannot see or change it.
// Links and forms of the main frame that lead to addresses WebKit never loads (mailto:, tel:,
// ...) are reported, so the application can carry out its link rules for them; the web view
// cannot say which frame such a navigation came from, and a frame's are not followed. Each
// report carries the identity our web-process extension put into this world before the
// document's scripts ran: the page (web view) it belongs to and whether it is that page's main
// frame.
//
// document.open() erases the listeners below along with the page's; they are added again
// whenever the document's children are replaced.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  // The handler's name is filled in by the shell from the name it registers it under.
  var navigations = handlers && handlers['@NAVIGATION_HANDLER@'];
  var stamp = window.__orvantaStamp || { page: -1, main: false };
  if (!navigations || stamp.main !== true) return;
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
  var loads = /^(https?|data|blob|about|file|javascript|orvanta):/i;
  function report(url) {
    if (!url || loads.test(url)) return;
    navigations.postMessage(String(stamp.page) + '\n1\n' + String(location.href) + '\n' + url);
  }
  function sameFrame(target) {
    target = String(target || '').toLowerCase();
    return target === '' || target === '_self' || target === '_top' || target === '_parent';
  }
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
  listen();
  new MutationObserver(listen).observe(document, { childList: true });
})();
