// Page side of the command bridge in WebView2, in every frame. The window answers only the
// top-level document's messages, and takes the caller's address from WebView2 itself, never
// from the message; a frame's calls are refused right here, so every call still gets exactly
// one answer. The texts it answers with on its own are filled in from the core's
// (with_bridge_texts), so both shells' pages read the same words.
//
// It shares its world with the page, whose scripts may replace any built-in later (old
// libraries replace JSON.stringify, array and string methods, even the web view's own
// postMessage). So everything it uses is taken here, at document start before any page script
// runs, and called through those references only; objects it makes have no prototype, so
// nothing a page adds to Object.prototype (a toJSON, a getter) reaches them.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  // uncurry(f)(target, a, b) is f.call(target, a, b) with no later lookup of `call`.
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var Text = String;
  var Fault = Error;
  var Pledge = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var messageData = uncurry(Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data').get);

  function own(object, key) {
    return object !== null && typeof object === 'object' && hasOwn(object, key) ? object[key] : undefined;
  }
  function record(fields) {
    var result = create(null);
    for (var key in fields) if (hasOwn(fields, key)) result[key] = fields[key];
    return result;
  }

  var webview = window.chrome && window.chrome.webview;
  var topLevel = window === window.top;
  var post = webview && topLevel ? uncurry(webview.postMessage) : null;
  // Calls waiting for their answer, by id.
  var pending = create(null);
  var next = 1;
  // The web view's answer comes as a message event; should it ever be of another kind, its own
  // data property is all there is to read.
  function dataOf(event) {
    try { return messageData(event); } catch (e) { return event.data; }
  }
  function onReply(event) {
    var reply;
    try { reply = dataOf(event); } catch (e) { return; }
    var id = own(reply, 'id');
    if (typeof id !== 'number' || !hasOwn(pending, id)) return;
    var waiter = pending[id];
    delete pending[id];
    if (own(reply, 'ok') === true) {
      var value = null;
      try { value = parse(own(reply, 'value')); } catch (e) { value = null; }
      waiter.resolve(value);
    } else {
      waiter.reject(new Fault(Text(own(reply, 'error'))));
    }
  }
  if (post) webview.addEventListener('message', onReply);

  function invoke(command, args) {
    return new Pledge(function (resolve, reject) {
      var name = Text(command);
      if (!post) {
        reject(new Fault('@REFUSAL_PREFIX@' + name + '@REFUSAL_SUFFIX@'));
        return;
      }
      var text;
      try {
        text = stringify(record({ cmd: name, args: args === undefined ? create(null) : args }));
      } catch (e) {
        // Arguments too deep (or otherwise impossible) to encode: still one answer per call.
        reject(new Fault('@UNENCODABLE_PREFIX@' + name + '@UNENCODABLE_SUFFIX@'));
        return;
      }
      var id = next++;
      pending[id] = record({ resolve: resolve, reject: reject });
      try {
        post(webview, Text(id) + '\n' + text);
      } catch (e) {
        delete pending[id];
        reject(e);
      }
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze(record({ invoke: invoke })),
    writable: false, configurable: false, enumerable: false
  });
})();
