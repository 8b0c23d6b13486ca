"""The update check, download and verification over real TLS.

Drives build/tools/orvanta-release (the app's own update code and libcurl client) against a
small HTTPS server on 127.0.0.1 that uses the build's test certificate, with packages signed
by Debian's minisign under a throw-away key made here.
"""

import base64
import http.server
import os
import ssl
import subprocess
import sys
import threading
from pathlib import Path

import pytest

from dashboard import updates as demo_updates
from harness.linux import BUILD

TOOL = BUILD / "tools" / "orvanta-release"
CERT_DIR = BUILD / "dashboard-cert"
MANIFEST_CAP = 1 << 20



@pytest.fixture(scope="module", autouse=True)
def built():
    assert TOOL.exists(), f"{TOOL} is missing: build the project first"


class Keys:
    def __init__(self, folder):
        self.pub, self.sec = folder / "key.pub", folder / "key.sec"
        subprocess.run(["minisign", "-G", "-W", "-p", self.pub, "-s", self.sec], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        self.setting = base64.b64encode(self.pub.read_bytes()).decode()

    def sign(self, path, comment):
        subprocess.run(["minisign", "-S", "-s", self.sec, "-m", path, "-t", comment], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        return base64.b64encode(Path(str(path) + ".minisig").read_bytes()).decode()


class Server:
    """An HTTPS server whose routes are plain functions of the request handler."""

    def __init__(self, cert, key):
        self.routes = {}
        self.release = threading.Event()  # ends every deliberate stall
        routes, release = self.routes, self.release

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                if demo_updates.handle_request(self):
                    return
                route = routes.get(self.path.split("?")[0])
                try:
                    if route:
                        route(self)
                    else:
                        self.answer(404, b"no such route\n")
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass  # the client hung up, which several tests want

            def answer(self, status, body=b"", headers=()):
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                if status != 204:
                    self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if status != 204:
                    self.wfile.write(body)

            def stall(self):
                release.wait(30)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.origin = f"https://127.0.0.1:{self.httpd.server_address[1]}"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.release.set()
        self.httpd.shutdown()
        self.httpd.server_close()


@pytest.fixture(scope="module")
def keys(tmp_path_factory):
    return Keys(tmp_path_factory.mktemp("keys"))


@pytest.fixture(scope="module")
def server():
    s = Server(CERT_DIR / "cert.pem", CERT_DIR / "key.pem")
    yield s
    s.close()


@pytest.fixture(scope="module")
def package(tmp_path_factory, keys):
    """A signed 200 KiB package; its signature names version 2.0.0."""
    path = tmp_path_factory.mktemp("pkg") / "orvanta-studio_2.0.0_amd64.deb"
    path.write_bytes(os.urandom(200 * 1024))
    return path, keys.sign(path, f"timestamp:1\tfile:{path.name}\tversion:2.0.0")


LARGE = 128 << 20  # a package far larger than anything the programs may hold at once


@pytest.fixture(scope="module")
def large_package(tmp_path_factory, keys):
    """A signed 128 MiB package; its signature names version 2.0.0."""
    path = tmp_path_factory.mktemp("large") / "orvanta-studio_2.0.0_amd64.deb"
    with open(path, "wb") as f:
        for _ in range(LARGE >> 20):
            f.write(os.urandom(1 << 20))
    return path, keys.sign(path, f"timestamp:1\tfile:{path.name}\tversion:2.0.0")


@pytest.fixture(scope="module", autouse=True)
def routes(server, package, large_package):
    path, signature = package
    body = path.read_bytes()

    def manifest(package_path, signature=signature):
        entry = {"url": server.origin + package_path, "signature": signature}
        return ('{"version":"v2.0.0","pub_date":"2024-05-01T12:00:00Z","platforms":{"linux-x86_64-deb":%s}}'
                % str(entry).replace("'", '"')).encode()

    def stall_body(h):
        h.send_response(200)
        h.send_header("Content-Length", "4096")
        h.end_headers()
        h.wfile.write(b'{"version":')
        h.wfile.flush()
        h.stall()

    def unlimited_body(h):
        # No length, connection closes at the end: only counting can stop it.
        h.send_response(200)
        h.send_header("Connection", "close")
        h.end_headers()
        h.close_connection = True
        chunk = b" " * 65536
        for _ in range(MANIFEST_CAP // len(chunk) + 2):
            h.wfile.write(chunk)

    def large_body(h, declared=True):
        # From the file as it goes out, with or without a declared length.
        h.send_response(200)
        if declared:
            h.send_header("Content-Length", str(LARGE))
        else:
            h.send_header("Connection", "close")
            h.close_connection = True
        h.end_headers()
        with open(large_package[0], "rb") as f:
            while chunk := f.read(1 << 20):
                h.wfile.write(chunk)

    server.routes.update({
        "/large.json": lambda h: h.answer(200, manifest("/large.deb", large_package[1])),
        "/large-undeclared.json": lambda h: h.answer(200, manifest("/large-undeclared.deb", large_package[1])),
        "/large.deb": large_body,
        "/large-undeclared.deb": lambda h: large_body(h, declared=False),
        "/latest.json": lambda h: h.answer(200, manifest("/package.deb"), [("Content-Type", "application/json")]),
        "/to-missing-package.json": lambda h: h.answer(200, manifest("/gone.deb")),
        "/package.deb": lambda h: h.answer(200, body),
        "/none.json": lambda h: h.answer(204),
        "/missing.json": lambda h: h.answer(404, b"not here"),
        "/broken.json": lambda h: h.answer(500, b"oops"),
        "/redirect.json": lambda h: h.answer(302, b"", [("Location", "/latest.json")]),
        "/redirect-to-http.json": lambda h: h.answer(302, b"", [("Location", "http://127.0.0.1:1/latest.json")]),
        "/big.json": lambda h: h.answer(200, b" " * (MANIFEST_CAP + 1)),
        "/big-unlimited.json": unlimited_body,
        "/stall-before-headers.json": lambda h: h.stall(),
        "/stall-in-body.json": stall_body,
    })


def release(*args, timeout=60):
    """Runs the checker; the timeout only guards the suite against a hang."""
    return subprocess.run([str(TOOL), *map(str, args)], capture_output=True, text=True, timeout=timeout)


def check(server, keys, *paths, extra=()):
    args = ["check", "--current", "1.9.3", "--pubkey", keys.setting, "--target", "linux"]
    for p in paths:
        args += ["--manifest", p if "://" in p else server.origin + p]
    return release(*args, *extra)


@pytest.mark.parametrize("paths, first_line", [
    (["/latest.json"], "update 2.0.0 linux-x86_64-deb"),
    (["/none.json"], "no update"),
    (["/redirect.json"], "update 2.0.0 linux-x86_64-deb"),
    # Fall-through: an unreachable endpoint, then a failing one, then one that answers.
    (["https://127.0.0.1:1/latest.json", "/missing.json", "/broken.json", "/latest.json"],
     "update 2.0.0 linux-x86_64-deb"),
    (["https://127.0.0.1:1/latest.json", "/none.json"], "no update"),
])
def test_check_answers(server, keys, paths, first_line):
    result = check(server, keys, *paths)
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == first_line


@pytest.mark.parametrize("paths, extra, message", [
    (["/missing.json", "/broken.json"], (), "no valid update manifest"),
    (["https://127.0.0.1:1/latest.json", "/missing.json"], (), "Couldn't connect"),
    (["/to-missing-package.json"], ("--download",), "Download request failed with status: 404"),
    (["/redirect-to-http.json"], (), "non-https"),
    (["/big.json"], (), "larger than 1048576 bytes"),
    (["/big-unlimited.json"], (), "larger than 1048576 bytes"),
    (["/stall-before-headers.json"], ("--stall-timeout", "1"), "timed out"),
    (["/stall-in-body.json"], ("--stall-timeout", "1"), "timed out"),
])
def test_check_errors(server, keys, paths, extra, message):
    result = check(server, keys, *paths, extra=extra)
    assert result.returncode == 1, result.stdout
    assert message in result.stderr


def test_download_verifies_the_package(server, keys, package):
    result = check(server, keys, "/latest.json", extra=("--download", "--package", package[0]))
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert f"verified {package[0]}" in lines
    assert f"downloaded {200 * 1024} bytes, verified" in lines


def test_download_refuses_a_package_signed_by_another_key(server, tmp_path):
    stranger = Keys(tmp_path)
    result = check(server, stranger, "/latest.json", extra=("--download",))
    assert result.returncode == 1
    assert "[key-id]" in result.stderr


def test_tls_is_verified(server, keys, tmp_path):
    # A certificate the build does not trust, on the trusted host.
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", tmp_path / "key.pem", "-out", tmp_path / "cert.pem"],
                   check=True, capture_output=True)
    stranger = Server(tmp_path / "cert.pem", tmp_path / "key.pem")
    stranger.routes.update(server.routes)
    try:
        result = check(stranger, keys, "/latest.json")
        assert result.returncode == 1 and "[network]" in result.stderr
    finally:
        stranger.close()
    # The trusted certificate under another name: the test certificate counts for its host only.
    port = server.origin.rsplit(":", 1)[1]
    result = check(server, keys, f"https://localhost:{port}/latest.json")
    assert result.returncode == 1 and "[network]" in result.stderr


def test_demo_dashboard_package_passes_with_the_compiled_in_key(server):
    """The demo dashboard's manifest and package against the key compiled into this build."""
    if not (demo_updates.KEY_DIR / "minisign.key").exists():
        pytest.skip("this build has no throw-away update key")
    demo_updates.announce("0.2.0")
    result = release("check", "--manifest", server.origin + "/desktop-updates/latest.json",
                     "--current", "0.1.6", "--target", "linux", "--download")
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines()[0] == "update 0.2.0 linux-x86_64-deb"
    assert "downloaded 131072 bytes, verified" in result.stdout.splitlines()

    demo_updates.announce(None)
    try:
        result = release("check", "--manifest", server.origin + "/desktop-updates/latest.json", "--current", "0.1.6")
        assert result.stdout.splitlines() == ["no update"]
    finally:
        demo_updates.announce(demo_updates.CURRENT)


# Runs a command and prints the largest resident set of the processes it waited for, in KiB:
# a count the kernel keeps, not a timing.
PEAK = """
import resource, subprocess, sys
result = subprocess.run(sys.argv[1:], capture_output=True, text=True)
sys.stdout.write(result.stdout)
sys.stderr.write(result.stderr)
print("peak-kib", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(result.returncode)
"""


def peak_kib(output):
    return int(next(line for line in output.splitlines() if line.startswith("peak-kib")).split()[1])


@pytest.mark.parametrize("manifest", ["/large.json", "/large-undeclared.json"])
def test_a_large_package_streams_to_disk_in_a_few_megabytes(server, keys, manifest):
    args = ["check", "--manifest", server.origin + manifest, "--current", "1.9.3", "--pubkey", keys.setting,
            "--target", "linux", "--download"]
    result = subprocess.run([sys.executable, "-c", PEAK, str(TOOL), *args], capture_output=True, text=True,
                            timeout=300)
    assert result.returncode == 0, result.stderr
    assert f"downloaded {LARGE} bytes, verified" in result.stdout
    # The checker with curl and its TLS library takes about 10 MiB of its own.
    assert peak_kib(result.stdout) < 32 << 10, result.stdout


def netstrings(*fields):
    return b"".join(b"%d:%s," % (len(f), f) for f in fields)


# The helper, given a request to stream, hands the body on in pieces as it comes: its own peak
# stays a few MiB for a 128 MiB body.
HELPER_PEAK = """
import resource, socket, subprocess, sys
ours, theirs = socket.socketpair()
helper = subprocess.Popen([sys.argv[1]], stdin=theirs, stdout=theirs)
theirs.close()
ours.sendall(sys.stdin.buffer.read())
ours.shutdown(socket.SHUT_WR)
total = 0
while data := ours.recv(1 << 16):
    total += len(data)
helper.wait()
print("answer-bytes", total)
print("peak-kib", resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
"""


def test_the_helper_streams_a_large_body_in_a_few_megabytes(server):
    helper = BUILD / "modules" / "http-fetch"
    request = netstrings(b"request", (server.origin + "/large.deb").encode(), str(LARGE).encode(), b"30", b"60",
                         b"0", b"1", b"0")
    result = subprocess.run([sys.executable, "-c", HELPER_PEAK, str(helper)], input=request, capture_output=True,
                            timeout=300)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.decode().splitlines()
    assert int(lines[0].split()[1]) > LARGE  # the body and its records' framing
    assert peak_kib(result.stdout.decode()) < 16 << 10, lines


@pytest.mark.parametrize("manifest", ["/large.json", "/large-undeclared.json"])
def test_a_package_over_the_cap_is_refused_while_it_arrives(server, keys, manifest, tmp_path):
    result = check(server, keys, manifest, extra=("--download", "--max-package-bytes", str(LARGE // 4)))
    assert result.returncode == 1, result.stdout
    assert f"larger than {LARGE // 4} bytes [too-large]" in result.stderr
