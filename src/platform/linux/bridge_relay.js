// Runs in our private script world in every frame: the page's scripts cannot see or change
// it. It stamps each request with the real address of its document and with the identity our
// web-process extension put into this world before the document's scripts ran: the page (web
// view) it belongs to and whether it is that page's main frame. Without that stamp nothing is
// granted.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var handler = handlers && handlers.orvanta;
  if (!handler) return;
  var stamp = window.__orvantaStamp || { page: -1, main: false };
  function reply(id, ok, value) {
    var detail = JSON.stringify(ok ? { id: id, ok: true, value: value } : { id: id, ok: false, error: value });
    document.dispatchEvent(new CustomEvent('orvanta-ipc-reply', { detail: detail }));
  }
  document.addEventListener('orvanta-ipc-request', function (event) {
    var request;
    try { request = JSON.parse(String(event.detail)); } catch (e) { return; }
    if (!request || typeof request.id !== 'number') return;
    var message;
    try { message = JSON.stringify({ cmd: request.cmd, args: request.args }); } catch (e) { return; }
    // One string: page id, main-frame flag and address on the first three lines (an address
    // never holds a raw line break), the command after them. One string keeps the application's
    // side to a single value per call.
    var text = String(stamp.page) + '\n' + (stamp.main === true ? '1' : '0') + '\n' +
      String(location.href) + '\n' + message;
    handler.postMessage(text).then(
      function (value) { reply(request.id, true, value); },
      function (error) { reply(request.id, false, error && error.message !== undefined ? error.message : String(error)); });
  });
})();
