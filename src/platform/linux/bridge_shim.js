// Page side of the command bridge, in the page's own world and in every frame. It only carries
// requests to the relay in our private script world and answers from it; it is never trusted
// to say who is calling.
//
// document.open() erases every event listener of the document and its window, in both worlds.
// So each side listens again whenever the document's children are replaced (a mutation
// observer survives the erasure), and a request the relay did not take is retried once after
// waking it that way; if it still is not taken, it is answered with an error. Every call gets
// exactly one answer, whatever the page did to its document.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  var REQUEST = 'orvanta-ipc-request';
  var REPLY = 'orvanta-ipc-reply';
  var UNAVAILABLE = 'the desktop bridge is not available in this document';
  var pending = new Map();
  var next = 1;

  function onReply(event) {
    var reply;
    try { reply = JSON.parse(String(event.detail)); } catch (e) { return; }
    var waiter = pending.get(reply.id);
    if (!waiter) return;
    pending.delete(reply.id);
    // Tells the relay its answer arrived.
    event.preventDefault();
    if (reply.ok) {
      var value = null;
      try { value = JSON.parse(reply.value); } catch (e) { value = null; }
      waiter.resolve(value);
    } else {
      waiter.reject(new Error(String(reply.error)));
    }
  }
  // Adding the same listener again changes nothing, so this can run as often as needed.
  function listen() { document.addEventListener(REPLY, onReply); }
  listen();
  new MutationObserver(listen).observe(document, { childList: true });

  // The relay cancels every request it takes.
  function deliver(request) {
    return !document.dispatchEvent(new CustomEvent(REQUEST, { detail: request, cancelable: true }));
  }
  // A change to the document's own children wakes the relay's observer, which listens again;
  // the retry runs after it, as mutation observers are called before later microtasks.
  function wakeRelay() {
    var mark = document.createComment('');
    document.appendChild(mark);
    document.removeChild(mark);
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = next++;
      var request;
      try {
        request = JSON.stringify({ id: id, cmd: String(command), args: args === undefined ? {} : args });
      } catch (e) {
        reject(e);
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      listen();
      if (deliver(request)) return;
      try { wakeRelay(); } catch (e) { /* a document that takes no children: retried anyway */ }
      Promise.resolve().then(function () {
        if (!pending.has(id) || deliver(request)) return;
        pending.delete(id);
        reject(new Error(UNAVAILABLE));
      });
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: false
  });
})();
