// Page side of the command bridge, in the page's own world and in every frame. It only carries
// requests to the relay in our private script world and answers from it; it is never trusted
// to say who is calling.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  var pending = new Map();
  var next = 1;
  document.addEventListener('orvanta-ipc-reply', function (event) {
    var reply;
    try { reply = JSON.parse(String(event.detail)); } catch (e) { return; }
    var waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    if (reply.ok) {
      var value = null;
      try { value = JSON.parse(reply.value); } catch (e) { value = null; }
      waiter.resolve(value);
    } else {
      waiter.reject(new Error(String(reply.error)));
    }
  });
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = next++;
      pending.set(id, { resolve: resolve, reject: reject });
      var request;
      try {
        request = JSON.stringify({ id: id, cmd: String(command), args: args === undefined ? {} : args });
      } catch (e) {
        pending.delete(id);
        reject(e);
        return;
      }
      document.dispatchEvent(new CustomEvent('orvanta-ipc-request', { detail: request }));
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: false
  });
})();
