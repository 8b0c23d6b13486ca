// Page side of the command bridge in WebView2, in every frame. The window answers only the
// top-level document's messages, and takes the caller's address from WebView2 itself, never
// from the message; a frame's calls are refused right here, so every call still gets exactly
// one answer. The refusal's two parts are filled in by the shell from the core's names.
(function () {
  'use strict';
  if (window.__orvantaIpc) return;
  var webview = window.chrome && window.chrome.webview;
  var topLevel = window === window.top;
  var pending = new Map();
  var next = 1;
  if (webview && topLevel) {
    webview.addEventListener('message', function (event) {
      var reply = event.data;
      if (!reply || typeof reply.id !== 'number') return;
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
  }
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var name = String(command);
      if (!webview || !topLevel) {
        reject(new Error('@REFUSAL_PREFIX@' + name + '@REFUSAL_SUFFIX@'));
        return;
      }
      var text;
      try {
        text = JSON.stringify({ cmd: name, args: args === undefined ? {} : args });
      } catch (e) {
        // Arguments too deep (or otherwise impossible) to encode: still one answer per call.
        reject(new Error('invalid args for command `' + name + '`: cannot be encoded'));
        return;
      }
      var id = next++;
      pending.set(id, { resolve: resolve, reject: reject });
      webview.postMessage(String(id) + '\n' + text);
    });
  }
  Object.defineProperty(window, '__orvantaIpc', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: false
  });
})();
