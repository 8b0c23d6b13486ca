// Page side of the command bridge, in the page's own world and in every frame. Our web-process
// extension puts one native function into this world before any script of the document runs;
// this takes it and hides it. The function sends a command to the application stamped with the
// page and the frame as WebKit knows them, and calls exactly one of the two functions it is
// given with the answer. The document's address goes with it, read through the location
// object's own getter: location's properties are its own and cannot be redefined, and the
// getter is taken here, so a page cannot make its document seem to be at another address.
//
// It shares its world with the page, whose scripts may replace any built-in later (old
// libraries replace JSON.stringify, array and string methods, Promise). So everything it uses is
// taken here, at document start before any page script runs, and called through those
// references only; objects it makes have no prototype, so nothing a page adds to
// Object.prototype (a toJSON, a getter) reaches them. document.open() keeps the window and so
// this script's state: calls go on being answered in the rewritten document. The texts it
// answers with on its own are filled in from the core's (with_bridge_texts), so both shells'
// pages read the same words.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  var send = window.__orvantaSend;
  try { delete window.__orvantaSend; } catch (e) { /* not ours to delete: left as it is */ }
  var UNAVAILABLE = 'the desktop bridge is not available in this document';

  var Text = String;
  var Fault = Error;
  var Pledge = Promise;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var create = Object.create;
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var hasOwn = uncurry(Object.prototype.hasOwnProperty);
  var place = window.location;
  var addressOf = uncurry(Object.getOwnPropertyDescriptor(place, 'href').get);

  function record(fields) {
    var result = create(null);
    for (var key in fields) if (hasOwn(fields, key)) result[key] = fields[key];
    return result;
  }

  function invoke(command, args) {
    return new Pledge(function (resolve, reject) {
      if (typeof send !== 'function') {
        reject(new Fault(UNAVAILABLE));
        return;
      }
      var name = Text(command);
      var request;
      try {
        request = stringify(record({ cmd: name, args: args === undefined ? create(null) : args }));
      } catch (e) {
        // Arguments impossible to encode (too deep, a cycle): still one answer per call.
        reject(new Fault('@UNENCODABLE_PREFIX@' + name + '@UNENCODABLE_SUFFIX@'));
        return;
      }
      send(addressOf(place), request, function (text) {
        var value = null;
        try { value = parse(text); } catch (e) { value = null; }
        resolve(value);
      }, function (text) {
        reject(new Fault(Text(text)));
      });
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze(record({ invoke: invoke })),
    writable: false, configurable: false, enumerable: false
  });
})();
