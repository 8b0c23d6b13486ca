// Page side of the command bridge, in the page's own world and in every frame. It only carries
// requests to the relay in our private script world and answers from it; it is never trusted
// to say who is calling.
//
// It shares its world with the page, whose scripts may replace any built-in later (old
// libraries replace JSON.stringify, array and string methods, event dispatch). So everything
// it uses is taken here, at document start before any page script runs, and called through
// those references only; objects it makes have no prototype, so nothing a page adds to
// Object.prototype (a toJSON, a getter) reaches them.
//
// document.open() erases every event listener of the document and its window, in both worlds.
// So each side listens again whenever the document's children are replaced (a mutation
// observer survives the erasure), and a request the relay did not take is retried once after
// waking it that way; if it still is not taken, it is answered with an error. Every call gets
// exactly one answer, whatever the page did to its document or its built-ins.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  var REQUEST = 'orvanta-ipc-request';
  var REPLY = 'orvanta-ipc-reply';
  var UNAVAILABLE = 'the desktop bridge is not available in this document';

  // uncurry(f)(target, a, b) is f.call(target, a, b) with no later lookup of `call`.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  function getter(prototype, name) {
    return uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  }
  var doc = document;
  var Text = String;
  var Fault = Error;
  var Pledge = Promise;
  var CustomRequest = CustomEvent;
  var Observer = MutationObserver;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var later = window.queueMicrotask;
  var listenOn = uncurry(EventTarget.prototype.addEventListener);
  var dispatch = uncurry(EventTarget.prototype.dispatchEvent);
  var cancel = uncurry(Event.prototype.preventDefault);
  var detailOf = getter(CustomEvent.prototype, 'detail');
  var observe = uncurry(MutationObserver.prototype.observe);
  var makeComment = uncurry(Document.prototype.createComment);
  var append = uncurry(Node.prototype.appendChild);
  var remove = uncurry(Node.prototype.removeChild);

  function own(object, key) {
    return object !== null && typeof object === 'object' && hasOwn(object, key) ? object[key] : undefined;
  }
  function record(fields) {
    var result = create(null);
    for (var key in fields) if (hasOwn(fields, key)) result[key] = fields[key];
    return result;
  }

  // Calls waiting for their answer, by id.
  var pending = create(null);
  var next = 1;

  function onReply(event) {
    var reply;
    try { reply = parse(Text(detailOf(event))); } catch (e) { return; }
    var id = own(reply, 'id');
    if (typeof id !== 'number' || !hasOwn(pending, id)) return;
    var waiter = pending[id];
    delete pending[id];
    // Tells the relay its answer arrived.
    cancel(event);
    if (own(reply, 'ok') === true) {
      var value = null;
      try { value = parse(own(reply, 'value')); } catch (e) { value = null; }
      waiter.resolve(value);
    } else {
      waiter.reject(new Fault(Text(own(reply, 'error'))));
    }
  }
  // Adding the same listener again changes nothing, so this can run as often as needed.
  function listen() { listenOn(doc, REPLY, onReply); }
  listen();
  observe(new Observer(listen), doc, record({ childList: true }));

  // The relay cancels every request it takes.
  function deliver(request) {
    var init = record({ detail: request, bubbles: false, cancelable: true, composed: false });
    return !dispatch(doc, new CustomRequest(REQUEST, init));
  }
  // A change to the document's own children wakes the relay's observer, which listens again;
  // the retry runs after it, as mutation observers are called before later microtasks.
  function wakeRelay() {
    var mark = makeComment(doc, '');
    append(doc, mark);
    remove(doc, mark);
  }

  function invoke(command, args) {
    return new Pledge(function (resolve, reject) {
      var id = next++;
      var request;
      try {
        request = stringify(record({ id: id, cmd: Text(command), args: args === undefined ? create(null) : args }));
      } catch (e) {
        reject(e);
        return;
      }
      pending[id] = record({ resolve: resolve, reject: reject });
      listen();
      if (deliver(request)) return;
      try { wakeRelay(); } catch (e) { /* a document that takes no children: retried anyway */ }
      later(function () {
        if (!hasOwn(pending, id) || deliver(request)) return;
        delete pending[id];
        reject(new Fault(UNAVAILABLE));
      });
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze(record({ invoke: invoke })),
    writable: false, configurable: false, enumerable: false
  });
})();
