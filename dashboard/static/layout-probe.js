// Test hook of the demo dashboard, active only with ?layout in the address: reports where each
// control with an id is on screen (so an end-to-end test can click it for real), and whether
// the desktop marker and flag are set, to /__report with frame=layout.
(function () {
  'use strict';
  if (!new URLSearchParams(location.search).has('layout')) return;
  function report(cmd, result) {
    var q = 'frame=layout&cmd=' + encodeURIComponent(cmd) + '&result=' + encodeURIComponent(result);
    return fetch('/__report?' + q, { cache: 'no-store' }).catch(function () {});
  }
  window.addEventListener('load', function () {
    requestAnimationFrame(function () {
      var sent = [report('marker', String(document.documentElement.dataset.desktop)),
                  report('flag', String(window.__orvantaDesktop))];
      document.querySelectorAll('a[id], button[id]').forEach(function (el) {
        var r = el.getBoundingClientRect();
        if (r.width && r.height) {
          sent.push(report('rect:' + el.id, [r.left + r.width / 2, r.top + r.height / 2].map(Math.round).join(',')));
        }
      });
      Promise.all(sent).then(function () { report('done', 'true'); });
    });
  });
})();
