"""The one way the demo dashboard's modules answer a request."""

import json


def send(handler, status, body=b"", content_type="text/plain; charset=utf-8", headers=None):
    handler.send_response(status)
    # A 204 has no body, so nothing describes one.
    if status != 204:
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(len(body)))
    # Everything here is tiny and local; never caching keeps tests and edits honest.
    handler.send_header("Cache-Control", "no-store")
    for name, value in (headers or {}).items():
        handler.send_header(name, value)
    handler.end_headers()
    if status != 204:
        handler.wfile.write(body)


def send_json(handler, value):
    send(handler, 200, json.dumps(value, ensure_ascii=False).encode("utf-8"),
         "application/json; charset=utf-8")
