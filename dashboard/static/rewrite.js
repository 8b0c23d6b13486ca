// Rewrites its document with document.open() once the page has loaded, as some embedded
// widgets and old report generators do, then runs the command probe in the new document. The
// bridge must still answer every call there. Attributes: data-frame (the probe's name),
// data-report (the dashboard origin), data-child (an optional frame for the new document).
(function () {
  'use strict';
  var script = document.currentScript;
  var frame = script.dataset.frame;
  var report = script.dataset.report;
  var child = script.dataset.child;
  window.addEventListener('load', function () {
    document.open();
    document.write('<!doctype html><html lang="ar" dir="rtl"><head><meta charset="utf-8">' +
      '<link rel="stylesheet" href="/static/app.css"></head><body style="padding:12px 16px">' +
      '<h1>مستند أعيدت كتابته</h1><ul class="results" id="results"></ul>' +
      (child ? '<iframe class="probe" src="' + child + '"></iframe>' : '') +
      '<script src="/static/probe.js" data-frame="' + frame + '" data-report="' + report +
      '"></' + 'script></body></html>');
    document.close();
  });
})();
