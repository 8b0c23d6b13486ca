// Tries every page command through the application's bridge, if this document has one, and
// reports each outcome to the dashboard's /__report, where end-to-end tests read them. Pages
// that include it: the frames of /hostile (one from the foreign origin, one from the dashboard's
// own) and the same-origin pop-up. The application must refuse every one of these calls.
(function () {
  'use strict';

  var script = document.currentScript;
  var frame = script.dataset.frame;
  var reportTo = script.dataset.report;
  var list = document.getElementById('results');

  var attempts = [
    ['start_url', {}],
    ['remember_page', { url: reportTo + '/orders?remembered-by=' + frame }],
    ['open_external', { url: reportTo + '/?opened-by=' + frame }],
    ['set_badge', { count: 66 }],
    ['notify', { notice: { title: 'من ' + frame, body: 'لا ينبغي أن يظهر هذا الإشعار' } }],
  ];

  function report(command, result) {
    var item = document.createElement('li');
    var name = document.createElement('span');
    var outcome = document.createElement('code');
    name.textContent = command;
    outcome.textContent = result;
    item.append(name, outcome);
    list.append(item);
    var query = 'frame=' + encodeURIComponent(frame) + '&cmd=' + encodeURIComponent(command) +
      '&result=' + encodeURIComponent(result);
    return fetch(reportTo + '/__report?' + query, { mode: 'no-cors', cache: 'no-store' })
      .catch(function () {});
  }

  function attempt(command, args) {
    var bridge = window.__orvantaIpc;
    if (!bridge) return Promise.resolve('absent');
    return new Promise(function (resolve) { resolve(bridge.invoke(command, args)); }).then(
      function (value) { return 'resolved: ' + JSON.stringify(value === undefined ? null : value); },
      function (error) { return 'rejected: ' + (error && error.message !== undefined ? error.message : String(error)); });
  }

  // Arguments nested 100,000 deep: the call must still get its one answer, an error.
  function deepAttempt() {
    var deep = [];
    for (var i = 0; i < 100000; i++) deep = [deep];
    return new Promise(function (resolve) {
      var timer = setTimeout(function () { resolve('no answer'); }, 10000);
      attempt('notify', deep).then(function (result) {
        clearTimeout(timer);
        resolve(result);
      });
    });
  }

  // One after the other, each report delivered before the next attempt, so the reports arrive
  // in the order of the list above.
  attempts.reduce(function (previous, entry) {
    return previous.then(function () {
      return attempt(entry[0], entry[1]).then(function (result) { return report(entry[0], result); });
    });
  }, Promise.resolve()).then(function () {
    // Only where there is a bridge to answer it.
    if (!window.__orvantaIpc) return undefined;
    return deepAttempt().then(function (result) { return report('deep', result); });
  });
})();
