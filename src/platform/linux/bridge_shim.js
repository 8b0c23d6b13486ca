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
  var toNumber = Number;
  var indexOf = uncurry(String.prototype.indexOf);
  var slice = uncurry(String.prototype.slice);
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

  function record(fields) {
    var result = create(null);
    for (var key in fields) if (hasOwn(fields, key)) result[key] = fields[key];
    return result;
  }

  // Calls waiting for their answer, by id.
  var pending = create(null);
  var next = 1;

  // An answer is one line of text, "1<id>" (answered) or "0<id>" (refused or failed), then the
  // application's JSON value or the error's message: only the value is parsed, once.
  function onReply(event) {
    var reply = Text(detailOf(event));
    var cut = indexOf(reply, '\n');
    if (cut < 2) return;
    var id = toNumber(slice(reply, 1, cut));
    if (!hasOwn(pending, id)) return;
    var waiter = pending[id];
    delete pending[id];
    // Tells the relay its answer arrived.
    cancel(event);
    var body = slice(reply, cut + 1);
    if (reply[0] === '1') {
      var value = null;
      try { value = parse(body); } catch (e) { value = null; }
      waiter.resolve(value);
    } else {
      waiter.reject(new Fault(body));
    }
  }
  // Adding the same listener again changes nothing, so this can run as often as needed.
  function listen() { listenOn(doc, REPLY, onReply); }
  listen();
  observe(new Observer(listen), doc, record({ childList: true }));

  // The relay cancels every request it takes.
  function deliver(request) {
    var init = create(null);
    init.detail = request;
    init.cancelable = true;
    return !dispatch(doc, new CustomRequest(REQUEST, init));
  }
  // A change to the document's own children wakes the relay's observer, which listens again;
  // the retry runs after it, as mutation observers are called before later microtasks.
  function wakeRelay() {
    var mark = makeComment(doc, '');
    append(doc, mark);
    remove(doc, mark);
  }

  // A request is the call's id on the first line and the command as JSON after it: the relay
  // passes the JSON on as it is, without reading it.
  function invoke(command, args) {
    return new Pledge(function (resolve, reject) {
      var id = next++;
      var request;
      try {
        var message = create(null);
        message.cmd = Text(command);
        message.args = args === undefined ? create(null) : args;
        request = id + '\n' + stringify(message);
      } catch (e) {
        reject(e);
        return;
      }
      var waiter = create(null);
      waiter.resolve = resolve;
      waiter.reject = reject;
      pending[id] = waiter;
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
