"""Test endpoints that make the dashboard raise notices and unread counts on demand.

GET /__attention              a dashboard page that asks for queued events every 50 ms and
                              dispatches each as the real dashboard would
                              ("orvanta:desktop-notice" / "orvanta:desktop-badge");
GET /__attention/push?e=JSON  queues one event: {"notice": {"title": ..., "body": ...}},
                              {"badge": N}, or {"badge_run": [FIRST, LAST]} (every count from
                              FIRST to LAST in one go, for storms);
GET /__attention/take         the queued events as a JSON array, emptying the queue;
GET /__attention/seen         how many events the page has dispatched so far.

server.py hands every path under /__attention to handle_request().
"""

import json
import threading
from urllib.parse import parse_qs, urlsplit

import orvanta_dashboard_responses as responses  # loaded by the server

PAGE = """<!doctype html>
<html lang="ar" dir="rtl">
<head><meta charset="utf-8"><title>التنبيهات — أورفانتا</title></head>
<body>
<p>صفحة اختبار: تُطلق الإشعارات والعدّاد عند الطلب.</p>
<script>
(function () {
  'use strict';
  function dispatch(name, detail) {
    window.dispatchEvent(new CustomEvent(name, { detail: detail }));
  }
  function poll() {
    fetch('/__attention/take', { cache: 'no-store' })
      .then(function (r) { return r.json(); })
      .then(function (events) {
        events.forEach(function (e) {
          if (e.notice) dispatch('orvanta:desktop-notice', e.notice);
          if ('badge' in e) dispatch('orvanta:desktop-badge', { count: e.badge });
          if (e.badge_run) {
            for (var n = e.badge_run[0]; n <= e.badge_run[1]; n++) {
              dispatch('orvanta:desktop-badge', { count: n });
            }
          }
        });
        if (events.length) return fetch('/__attention/seen?add=' + events.length, { cache: 'no-store' });
      })
      .catch(function () {})
      .then(function () { setTimeout(poll, 50); });
  }
  poll();
})();
</script>
</body>
</html>
"""

_lock = threading.Lock()
_queue = []
_seen = [0]


def _send(handler, status, body=b"", content_type="application/json; charset=utf-8"):
    responses.send(handler, status, body, content_type)


def handle_request(handler):
    parts = urlsplit(handler.path)
    query = parse_qs(parts.query)
    if parts.path == "/__attention":
        _send(handler, 200, PAGE.encode("utf-8"), "text/html; charset=utf-8")
    elif parts.path == "/__attention/push":
        with _lock:
            _queue.append(json.loads(query.get("e", ["{}"])[0]))
        _send(handler, 204)
    elif parts.path == "/__attention/take":
        with _lock:
            taken = list(_queue)
            _queue.clear()
        _send(handler, 200, json.dumps(taken, ensure_ascii=False).encode("utf-8"))
    elif parts.path == "/__attention/seen":
        with _lock:
            _seen[0] += int(query.get("add", ["0"])[0])
            seen = _seen[0]
        _send(handler, 200, json.dumps(seen).encode("utf-8"))
    else:
        return False
    return True
