"""The demo dashboard's desktop update endpoint.

Serves /desktop-updates/latest.json and a small demo package signed with Debian's minisign,
using the throw-away key pair a test build makes at configure time (build/update-key/), so a
test build of the app, which has that key's public half compiled in, accepts it.

The dashboard calls handle_request(handler) for every GET whose path starts with
/desktop-updates/, and control(handler) for /__updates. By default the manifest offers the
version the app in this tree is built as, which is no update: apps started by tests and by
scripts/run stay quiet. announce() (or GET /__updates?announce=newer) makes it offer a newer
version, so the app asks its restart question.
"""

import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
from datetime import datetime, timezone
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

try:
    import orvanta_dashboard_responses as responses  # loaded by the server
except ImportError:  # imported as dashboard.updates by the release tool's tests
    from dashboard import responses

PREFIX = "/desktop-updates/"
TARGET_KEYS = ("linux-x86_64-deb", "linux-x86_64", "windows-x86_64-nsis", "windows-x86_64")

_REPO = Path(__file__).resolve().parent.parent
# The key folder of the build the app under test came from; a test harness may point elsewhere.
KEY_DIR = Path(os.environ.get("ORVANTA_UPDATE_KEY_DIR", _REPO / "build" / "update-key"))



def _project_version():
    text = (_REPO / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(orvanta_studio VERSION ([0-9]+\.[0-9]+\.[0-9]+)", text).group(1)


CURRENT = _project_version()  # the version the app in this tree is built as
_major, _minor, _ = CURRENT.split(".")
NEWER = f"{_major}.{int(_minor) + 1}.0"

# A Windows program installs only an installer (an executable or an MSI package), which the demo
# package is not: a test of the Windows update names a stand-in installer here, and the Windows
# targets then offer it, signed like the demo package, under a name of its own.
WINDOWS_PACKAGE = os.environ.get("ORVANTA_DEMO_WINDOWS_PACKAGE")

_lock = threading.Lock()
_announced = CURRENT  # None: answer 204, no update
_signed = {}  # (version, for Windows) -> (package name, package bytes, signature string)
_requests = []  # every path asked for under /desktop-updates/, in arrival order


def announce(version):
    """Offer `version` from now on; None makes the endpoint answer 204 (no update)."""
    global _announced
    with _lock:
        _announced = version


def requests():
    with _lock:
        return list(_requests)


def _package_name(version, windows=False):
    return f"orvanta-studio_{version}_x64-setup.exe" if windows else f"orvanta-studio_{version}_amd64.deb"


def _sign(version, windows=False):
    """Makes the demo package for `version` (the Windows one: WINDOWS_PACKAGE's bytes) and signs it
    with minisign, once per version."""
    with _lock:
        if (version, windows) in _signed:
            return _signed[(version, windows)]
        secret = KEY_DIR / "minisign.key"
        if not secret.exists():
            raise FileNotFoundError(f"no update key at {secret}: configure a test build first")
        name = _package_name(version, windows)
        if windows:
            body = Path(WINDOWS_PACKAGE).read_bytes()
        else:
            # Deterministic filler, large enough to be more than one read.
            body = (f"Orvanta Studio {version} demo package\n".encode() * 4096)[:131072]
        work = Path(tempfile.mkdtemp(prefix="orvanta-demo-update-"))
        try:
            package = work / name
            package.write_bytes(body)
            comment = f"timestamp:{int(time.time())}\tfile:{name}\tversion:{version}"
            subprocess.run(
                ["minisign", "-S", "-s", str(secret), "-m", str(package), "-t", comment],
                check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            signature = base64.b64encode((work / (name + ".minisig")).read_bytes()).decode()
        finally:
            shutil.rmtree(work, ignore_errors=True)
        _signed[(version, windows)] = (name, body, signature)
        return _signed[(version, windows)]


def _send(handler, status, body=b"", content_type="application/octet-stream"):
    responses.send(handler, status, body, content_type)


def manifest(origin, version):
    """The manifest offering `version`, with package addresses under `origin`."""
    def entry(key):
        name, _, signature = _sign(version, windows=bool(WINDOWS_PACKAGE) and key.startswith("windows-"))
        return {"url": f"{origin}{PREFIX}{name}", "signature": signature}
    return {
        "version": version,
        "notes": f"Orvanta Studio {version} (demo)",
        "pub_date": datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "platforms": {key: entry(key) for key in TARGET_KEYS},
    }


def handle_request(handler):
    """Answers a GET under /desktop-updates/; returns False for any other path."""
    path = urlsplit(handler.path).path
    if not path.startswith(PREFIX):
        return False
    with _lock:
        version = _announced
        _requests.append(path)
    if path == PREFIX + "latest.json":
        if version is None:
            _send(handler, 204)
            return True
        host = handler.headers.get("Host", "127.0.0.1")
        body = json.dumps(manifest(f"https://{host}", version)).encode()
        _send(handler, 200, body, "application/json")
        return True
    with _lock:
        packages = list(_signed.values())
    for name, package, _ in packages:
        if path == PREFIX + name:
            _send(handler, 200, package)
            return True
    _send(handler, 404, b"not found\n", "text/plain; charset=utf-8")
    return True


def control(handler):
    """GET /__updates[?announce=newer|current|none|VERSION]: changes what the manifest offers
    (when asked to) and answers {"announced", "current", "newer", "requests"}."""
    query = parse_qs(urlsplit(handler.path).query)
    if "announce" in query:
        wanted = query["announce"][0]
        announce({"newer": NEWER, "current": CURRENT, "none": None}.get(wanted, wanted))
    with _lock:
        state = {"announced": _announced, "current": CURRENT, "newer": NEWER,
                 "requests": list(_requests)}
    _send(handler, 200, json.dumps(state).encode(), "application/json")
