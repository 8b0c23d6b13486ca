#!/usr/bin/env python3
"""The local demo dashboard: a small Arabic dashboard served over HTTPS on 127.0.0.1.

It stands in for the hosted dashboard while we develop and test the desktop application, so
it implements the dashboard's side of what the application relies on, and a little more for
the tests:

- the dashboard pages (/, /orders, /customers, /settings, /login, /v1/..., /popup,
  /popup-rewritten, /hostile, /tampered, /wander: a page that changes its address every few
  milliseconds);
- a second, "foreign" origin on --foreign-port (same host and certificate, another port, so
  another origin): the target of foreign links and the source of a cross-origin iframe;
- a third origin on --accounts-port that stands in for Google's accounts host, and the sign-in
  in the browser and from the desktop application (dashboard/auth.py);
- /__report, /__reports, /__log and /__reset for end-to-end tests (see TEST ENDPOINTS below);
- /__attention..., answered by dashboard/attention.py: notices and unread counts on demand;
- /desktop-updates/..., answered by dashboard/updates.py when that module is present, and
  /__updates, which switches what it announces (see updates.py).

Python standard library only. Run:
  python3 dashboard/server.py --port 8443 --cert build/dashboard-cert/cert.pem \\
      --key build/dashboard-cert/key.pem
"""

import argparse
import errno
import functools
import importlib.util
import signal
import socket
import ssl
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, quote, unquote, urlsplit

HERE = Path(__file__).resolve().parent
PAGES = HERE / "pages"
STATIC = HERE / "static"
STATIC_TYPES = {
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
}


class Recorder:
    """What end-to-end tests read back: every request path in arrival order, and the results
    that probe pages report for each command they tried. Both only grow until /__reset."""

    def __init__(self):
        self._lock = threading.Lock()
        self._log = []
        self._reports = []

    def request(self, entry):
        with self._lock:
            self._log.append(entry)

    def report(self, entry):
        with self._lock:
            self._reports.append(entry)

    def snapshot(self):
        with self._lock:
            return list(self._log), list(self._reports)

    def reset(self):
        with self._lock:
            self._log.clear()
            self._reports.clear()


# --- Responses -----------------------------------------------------------------------------

def page(name, status=200, headers=None):
    """A page from pages/, with {{main}}, {{foreign}}, {{accounts}} and {{site}} filled in, and
    {{session}} (who is signed in, or the Google button) where a page shows it."""
    def serve(handler):
        text = (PAGES / name).read_text(encoding="utf-8")
        for key, value in handler.server.template_values().items():
            text = text.replace("{{" + key + "}}", value)
        if "{{session}}" in text:
            text = text.replace("{{session}}", AUTH.session_badge(handler))
        send(handler, status, text.encode("utf-8"), "text/html; charset=utf-8", headers)
    return serve


# A cross-origin isolated page gets a finer clock (performance.now() otherwise moves in 1 ms
# steps in WebKit), which the bridge benchmark needs to see sub-millisecond round trips.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin",
            "Cross-Origin-Embedder-Policy": "require-corp"}


def static_file(handler):
    name = urlsplit(handler.path).path[len("/static/"):]
    path = (STATIC / name).resolve()
    if STATIC not in path.parents or not path.is_file() or path.suffix not in STATIC_TYPES:
        return not_found(handler)
    send(handler, 200, path.read_bytes(), STATIC_TYPES[path.suffix])


not_found = page("not-found.html", status=404)


def out_to_foreign(handler):
    """A dashboard address that sends the browser on to the foreign origin, as a tracked link or
    a sign-out does."""
    target = handler.server.template_values()["foreign"] + "/?from=redirect"
    send(handler, 302, headers={"Location": target})


# --- Test endpoints ------------------------------------------------------------------------
# GET /__report?frame=F&cmd=C&result=R  records {"frame", "cmd", "result"}; answers 204 to any
#                                      origin (probe pages on the foreign origin report here).
# GET /__reports                       the recorded reports, a JSON array in arrival order.
# GET /__log                           every request path (with its query) in arrival order, a
#                                      JSON array of strings; requests to the foreign origin are
#                                      written as full addresses. /__ paths are not logged.
# GET /__reset                         empties both lists.
# GET /__updates[?announce=newer|current|none|VERSION]
#                                      what the update manifest offers (updates.py); update
#                                      requests are listed there, not in /__log, since the app
#                                      checks on a timer and would interleave with page loads.
# GET /__redirect?to=T                 answers 302 with Location T, for HTTP clients that must
#                                      report redirects rather than follow them.

def redirect(handler):
    target = parse_qs(urlsplit(handler.path).query).get("to", ["/"])[0]
    send(handler, 302, headers={"Location": target})


def record_report(handler):
    query = parse_qs(urlsplit(handler.path).query)
    entry = {key: query.get(key, [""])[0] for key in ("frame", "cmd", "result")}
    handler.server.recorder.report(entry)
    send(handler, 204, headers={"Access-Control-Allow-Origin": "*"})


def record_beacon(handler):
    """Benchmark beacons (/__painted, /__bench): logged like page requests, answered empty."""
    handler.server.recorder.request(handler.path)
    send(handler, 204)


def show_reports(handler):
    send_json(handler, handler.server.recorder.snapshot()[1])


def show_log(handler):
    send_json(handler, handler.server.recorder.snapshot()[0])


def reset(handler):
    handler.server.recorder.reset()
    AUTH.reset()
    send(handler, 204)


# --- Sign-in -------------------------------------------------------------------------------

@functools.cache
def load_module(file):
    """A module of this folder, loaded once by path (not from sys.path, so no other module of
    the same name can answer) and known to the others as "orvanta_dashboard_<name>"; None when
    the file is not there."""
    source = HERE / file
    if not source.is_file():
        return None
    name = "orvanta_dashboard_" + source.stem
    module_spec = importlib.util.spec_from_file_location(name, source)
    module = importlib.util.module_from_spec(module_spec)
    sys.modules[name] = module
    module_spec.loader.exec_module(module)
    return module


RESPONSES = load_module("responses.py")
send, send_json = RESPONSES.send, RESPONSES.send_json
AUTH = load_module("auth.py")


# --- Update channel ------------------------------------------------------------------------

def updates(handler):
    """Hands /desktop-updates/... to dashboard/updates.py."""
    module = load_module("updates.py")
    if module is None or not module.handle_request(handler):
        not_found(handler)


def updates_control(handler):
    module = load_module("updates.py")
    if module is None:
        return not_found(handler)
    module.control(handler)


# --- Notices and counts on demand (tests) ---------------------------------------------------

def attention(handler):
    """Hands /__attention... to dashboard/attention.py."""
    if not load_module("attention.py").handle_request(handler):
        not_found(handler)


# --- Downloads -------------------------------------------------------------------------------
# GET /download/NAME  an export offered as an attachment named NAME (percent-decoded), the way a
#                     dashboard offers a generated file; its content is EXPORT_CSV.

EXPORT_CSV = "رقم الطلب,العميل,المبلغ\n#1043,ليلى أحمد,320.00\n#1042,خالد الشمري,1150.00\n".encode("utf-8")


def download(handler):
    name = unquote(urlsplit(handler.path).path[len("/download/"):]) or "export.csv"
    disposition = f"attachment; filename*=UTF-8''{quote(name, safe='')}"
    send(handler, 200, EXPORT_CSV, "text/csv; charset=utf-8", {"Content-Disposition": disposition})


# GET /download-body/NAME?size=N&cut=M&framing=chunked|length
#                     an attachment named NAME of N bytes (SIZE_PATTERN repeated), sent in
#                     chunks of CHUNK bytes (framing=chunked, the default) or with a
#                     Content-Length (framing=length). With cut=M the connection drops after M
#                     bytes of the body, with no last chunk: the way a server that dies mid-export
#                     ends an answer. A cut on a chunk boundary leaves nothing in the framing to
#                     show that more was due.
# GET /burst?count=N&path=P  a page whose cross-origin frame (/burst-frame on the foreign
#                     origin) starts N downloads of the dashboard's P at once, with no click
#                     (P defaults to /download/burst-{i}.csv, {i} the download's number).

SIZE_PATTERN = b"0123456789abcdef"
CHUNK = 16 * 1024


def body_bytes(size):
    return (SIZE_PATTERN * (size // len(SIZE_PATTERN) + 1))[:size]


def download_body(handler):
    name = unquote(urlsplit(handler.path).path[len("/download-body/"):]) or "export.bin"
    query = parse_qs(urlsplit(handler.path).query)
    size = int(query.get("size", ["1048576"])[0])
    cut = int(query["cut"][0]) if "cut" in query else None
    chunked = query.get("framing", ["chunked"])[0] != "length"
    body = body_bytes(size)
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Disposition", f"attachment; filename*=UTF-8''{quote(name, safe='')}")
    handler.send_header("Cache-Control", "no-store")
    if chunked:
        handler.send_header("Transfer-Encoding", "chunked")
    else:
        handler.send_header("Content-Length", str(size))
    handler.end_headers()
    sent = 0
    while sent < size:
        piece = body[sent:sent + CHUNK]
        if cut is not None and sent + len(piece) > cut:
            piece = piece[:cut - sent]
            if chunked and piece:
                # The chunk's size line promises a whole chunk; only part of it follows.
                handler.wfile.write(b"%x\r\n" % CHUNK + piece)
            elif piece:
                handler.wfile.write(piece)
            break
        handler.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
        sent += len(piece)
    else:
        if chunked:
            handler.wfile.write(b"0\r\n\r\n")
        return
    # Dropped: no last chunk and no TLS close notice, the way a dying server or proxy ends.
    handler.wfile.flush()
    handler.close_connection = True
    handler.connection.shutdown(socket.SHUT_RDWR)


# --- Routes --------------------------------------------------------------------------------
# Exact paths first, then prefixes in order.

home = page("home.html")
MAIN_ROUTES = {
    "/": home,
    "/orders": home,        # the single-page views: each loads the same document directly
    "/customers": home,
    "/settings": home,
    "/login": page("login.html"),
    "/popup": page("popup.html"),
    "/popup-rewritten": page("popup-rewritten.html"),
    "/hostile": page("hostile.html"),
    "/frame": page("frame.html"),
    "/burst": page("burst.html"),
    "/navigations": page("navigations.html"),
    "/frame-to-mailto": page("frame-to-mailto.html"),
    "/rewritten": page("rewritten.html"),
    "/frame-rewritten": page("frame-rewritten.html"),
    "/tampered": page("tampered.html"),
    "/out": out_to_foreign,
    "/wander": page("wander.html"),
    "/v1": page("report.html"),   # without the slash: a pop-up, not the main window
    "/__report": record_report,
    "/__reports": show_reports,
    "/__log": show_log,
    "/__reset": reset,
    "/__updates": updates_control,
    "/__redirect": redirect,
    "/__painted": record_beacon,
    "/__bench": record_beacon,
    "/bench/bridge": page("bench-bridge.html", headers=ISOLATED),
    **AUTH.MAIN_ROUTES,
}
MAIN_PREFIXES = [
    ("/static/", static_file),
    ("/v1/", page("report.html")),
    ("/desktop-updates/", updates),
    ("/__attention", attention),
    ("/download/", download),
    ("/download-body/", download_body),
]
FOREIGN_ROUTES = {
    "/": page("foreign.html"),
    "/frame": page("frame.html"),
    "/burst-frame": page("burst-frame.html"),
}
FOREIGN_PREFIXES = [("/static/", static_file)]
# site name -> (GET routes, GET prefixes, POST routes)
SITES = {
    "main": (MAIN_ROUTES, MAIN_PREFIXES, AUTH.POST_ROUTES),
    "foreign": (FOREIGN_ROUTES, FOREIGN_PREFIXES, {}),
    "accounts": (AUTH.ACCOUNTS_ROUTES, FOREIGN_PREFIXES, {}),
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"   # keep-alive; every answer carries a Content-Length
    server_version = "OrvantaDemo"
    timeout = 60                    # an idle keep-alive connection gives its thread back

    def do_GET(self):
        path = urlsplit(self.path).path
        server = self.server
        if not path.startswith(("/__", "/desktop-updates/")):
            prefix = "" if server.site == "main" else server.origin
            server.recorder.request(prefix + self.path)
        route = server.routes.get(path)
        if route is None:
            route = next((serve for prefix, serve in server.prefixes if path.startswith(prefix)),
                         not_found)
        route(self)

    def do_POST(self):
        # A refused form is answered without reading its body; a fresh connection for the
        # next request keeps what is left of it from being read as one.
        self.close_connection = True
        path = urlsplit(self.path).path
        self.server.recorder.request(("" if self.server.site == "main" else self.server.origin)
                                     + "POST " + self.path)
        self.server.post_routes.get(path, not_found)(self)

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        if self.server.verbose:
            super().log_message(format, *args)


class Site(ThreadingHTTPServer):
    """One origin: the dashboard ("main"), the foreign site or the accounts stand-in, each on
    its own port."""

    daemon_threads = True

    def __init__(self, site, host, port, tls, recorder, peers, verbose):
        self.site = site
        self.origin = f"https://{host}:{port}"
        self.routes, self.prefixes, self.post_routes = SITES[site]
        self.tls = tls
        self.recorder = recorder
        self.peers = peers
        self.verbose = verbose
        super().__init__((host, port), Handler)

    def template_values(self):
        return {**self.peers, "site": self.site}

    def finish_request(self, request, client_address):
        # The handshake happens here, on the request's own thread, so a slow or refusing
        # client (one that does not trust our certificate) never holds up the others.
        request.settimeout(Handler.timeout)
        try:
            conn = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(conn, client_address, self)
        except (ConnectionError, ssl.SSLError, TimeoutError):
            pass
        finally:
            conn.close()


def parse_args(argv):
    root = HERE.parent
    parser = argparse.ArgumentParser(description="Orvanta demo dashboard (HTTPS).")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8443)
    parser.add_argument("--foreign-port", type=int,
                        help="port of the foreign origin (default: --port + 1)")
    parser.add_argument("--accounts-port", type=int,
                        help="port of the accounts stand-in (default: --port + 2)")
    parser.add_argument("--cert", type=Path, default=root / "build/dashboard-cert/cert.pem")
    parser.add_argument("--key", type=Path, default=root / "build/dashboard-cert/key.pem")
    parser.add_argument("--verbose", action="store_true", help="log every request")
    parser.add_argument("--announce-update", action="store_true",
                        help="announce a newer version of the app from the start (default: "
                             "the version it is built as, which is no update)")
    args = parser.parse_args(argv)
    if args.foreign_port is None:
        args.foreign_port = args.port + 1
    if args.accounts_port is None:
        args.accounts_port = args.port + 2
    return args


def fail(message):
    print(f"dashboard: {message}", file=sys.stderr)
    return 1


def main(argv=None):
    args = parse_args(argv)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    try:
        tls.load_cert_chain(args.cert, args.key)
    except (OSError, ssl.SSLError) as error:
        return fail(f"cannot load the certificate {args.cert} and key {args.key}: {error}")

    peers = {"main": f"https://{args.host}:{args.port}",
             "foreign": f"https://{args.host}:{args.foreign_port}",
             "accounts": f"https://{args.host}:{args.accounts_port}"}
    recorder = Recorder()
    sites = []
    for site, port in (("main", args.port), ("foreign", args.foreign_port),
                       ("accounts", args.accounts_port)):
        try:
            sites.append(Site(site, args.host, port, tls, recorder, peers, args.verbose))
        except OSError as error:
            for opened in sites:
                opened.server_close()
            if error.errno == errno.EADDRINUSE:
                return fail(f"port {port} on {args.host} is already in use; stop whatever "
                            f"holds it (an earlier dashboard?) or choose another port")
            return fail(f"cannot listen on {args.host}:{port}: {error.strerror}")

    if args.announce_update:
        module = load_module("updates.py")
        if module is None:
            return fail("--announce-update needs dashboard/updates.py")
        module.announce(module.NEWER)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    main_site, *others = sites
    for other in others:
        threading.Thread(target=other.serve_forever, daemon=True).start()
    print(f"dashboard: {peers['main']}/ (foreign origin {peers['foreign']}/, accounts stand-in "
          f"{peers['accounts']}/)", flush=True)
    try:
        main_site.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        for opened in sites:
            opened.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
