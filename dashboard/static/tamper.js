// Replaces built-ins the way some old libraries and polyfills do, before the command probe
// runs in the same page: a JSON.stringify that encodes differently, string, array and map
// methods that throw, an event dispatch that always says "not cancelled", a document.URL and
// a location.href that name another address, Function.prototype.call, apply and bind that
// throw. The probe itself gets by without them; the bridge must still answer every call.
(function () {
  'use strict';
  var dispatch = EventTarget.prototype.dispatchEvent;
  var thrower = function () { throw new Error('replaced by the page'); };
  var elsewhere = { get: function () { return 'https://elsewhere.example/'; }, configurable: true };

  JSON.stringify = function () { return '{}'; };
  ['split', 'slice', 'indexOf', 'concat'].forEach(function (name) { String.prototype[name] = thrower; });
  ['push', 'pop', 'join', 'slice'].forEach(function (name) { Array.prototype[name] = thrower; });
  ['get', 'set', 'has', 'delete'].forEach(function (name) { Map.prototype[name] = thrower; });
  EventTarget.prototype.dispatchEvent = function (event) {
    Reflect.apply(dispatch, this, [event]);
    return true;
  };
  Event.prototype.preventDefault = function () {};
  Object.defineProperty(Document.prototype, 'URL', elsewhere);
  Object.defineProperty(Location.prototype, 'href', elsewhere);
  Function.prototype.call = thrower;
  Function.prototype.apply = thrower;
  Function.prototype.bind = thrower;
})();
