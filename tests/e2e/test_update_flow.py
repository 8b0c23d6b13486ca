"""The update flow in the real app: the test build checks 2 s after start, the demo dashboard
announces a newer signed version, the restart question appears over the hidden window, and
accepting it hands exactly the verified package to the installer (a stand-in pkexec on PATH)
once the app has ended with status 0; the app then starts again with the same arguments."""

import json
import os
import subprocess
import urllib.request
from pathlib import Path

import pytest

from harness import wait_for
from harness.desktop import WindowManager
from harness.linux import APP, BUILD, ORIGIN, PRODUCT, tls_context

TITLE = f"تحديث {PRODUCT.product_name}"

# Stands in for pkexec: keeps a copy of the package it is given (its last argument), the pid
# of the helper that ran it (which then becomes the restarted app) and its arguments, last.
STAND_IN_PKEXEC = """#!/bin/sh
here=$(dirname "$0")
for last; do :; done
cp "$last" "$here/installed.deb"
echo "$PPID" > "$here/helper.pid"
printf '%s\\0' "$@" > "$here/pkexec-args.tmp"
mv "$here/pkexec-args.tmp" "$here/pkexec-args"
"""


def get(path):
    with urllib.request.urlopen(ORIGIN + path, context=tls_context(), timeout=10) as r:
        return r.read()


def window_title(display, window):
    r = subprocess.run(["xprop", "-display", display, "-id", str(window), "_NET_WM_NAME"],
                       capture_output=True, text=True)
    _, _, value = r.stdout.partition(" = ")
    return json.loads(value) if value.startswith('"') else None


def visible_windows(display, pid):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                       env={**os.environ, "DISPLAY": display}, capture_output=True, text=True)
    return [int(w) for w in r.stdout.split()]


def question_window(display, pid):
    return next((w for w in visible_windows(display, pid) if window_title(display, w) == TITLE), None)


def process_args(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[:-1]
    except OSError:
        return None


def gone(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(") ", 1)[1].startswith("Z")
    except (OSError, IndexError):
        return True


@pytest.fixture
def newer_version_announced(dashboard):
    state = json.loads(get("/__updates?announce=newer"))
    yield state
    get("/__updates?announce=current")


def test_question_accept_install_and_restart(new_app, newer_version_announced):
    newer = newer_version_announced["newer"]
    manifest = json.loads(get("/desktop-updates/latest.json"))
    assert manifest["version"] == newer
    package = get(urllib.request.urlparse(manifest["platforms"]["linux-x86_64-deb"]["url"]).path)

    app = new_app()
    pkexec = app.profile.bin / "pkexec"
    pkexec.write_text(STAND_IN_PKEXEC)
    pkexec.chmod(0o755)
    args = ["--hidden", "two words"]
    packages = app.profile.data_dir / "updates"  # where the package waits, in a folder of its own
    proc = app.start(*args, env={"PATH": f"{app.profile.bin}:{os.environ['PATH']}"})

    dialog = wait_for(lambda: proc.poll() is None and question_window(app.display, proc.pid),
                      timeout=60, what="the restart question")
    assert app.window_state() == "unmapped"  # asked over the desktop, the window stays hidden
    # The package waits in a private folder of its own, as a private file, the one verified.
    (folder,) = packages.iterdir()
    assert folder.stat().st_mode & 0o777 == 0o700 and packages.stat().st_mode & 0o777 == 0o700
    assert (folder / "package").stat().st_mode & 0o777 == 0o600
    assert (folder / "package").read_bytes() == package

    # A screenshot for people to look at (kept in the build folder); taken again until the
    # dialog has drawn itself (more than a couple of colours).
    shot = BUILD / "e2e-restart-question.png"

    def drawn():
        taken = subprocess.run(["import", "-display", app.display, "-window", str(dialog), str(shot)],
                               capture_output=True)
        colours = subprocess.run(["identify", "-format", "%k", str(shot)], capture_output=True, text=True)
        return taken.returncode == 0 and colours.stdout.isdigit() and int(colours.stdout) > 2

    wait_for(drawn, timeout=15, what="a screenshot of the drawn question")

    # The question is answered as a person would with the keyboard. The focus starts on the
    # default button, "لاحقاً", so that an Enter meant for the page never restarts the app; one
    # step back reaches "إعادة التشغيل الآن", and Return takes it.
    get("/__updates?announce=current")
    wm = WindowManager(app.display)
    try:
        wm.focus(dialog)
        subprocess.run(["xdotool", "key", "shift+Tab", "Return"], env={**os.environ, "DISPLAY": app.display},
                       check=True)
    finally:
        wm.shutdown()

    assert proc.wait(timeout=30) == 0
    record = app.profile.bin / "pkexec-args"
    wait_for(record.exists, timeout=30, what="the installer to be started")
    installer_args = record.read_bytes().split(b"\0")[:-1]
    assert installer_args[:4] == [b"/usr/bin/apt-get", b"install", b"--yes", b"--no-remove"]
    assert installer_args[4] == str(folder / "orvanta-studio-update.deb").encode() and len(installer_args) == 5
    assert (app.profile.bin / "installed.deb").read_bytes() == package

    # The helper becomes the app again, with the same arguments.
    restarted = int((app.profile.bin / "helper.pid").read_text())
    expected = [str(APP).encode(), *(a.encode() for a in args)]
    try:
        wait_for(lambda: process_args(restarted) == expected, timeout=30, what="the app to start again")
        assert list(packages.iterdir()) == []  # the package went before the restart
    finally:
        if not gone(restarted):
            os.kill(restarted, 15)
            wait_for(lambda: gone(restarted), timeout=15, what="the restarted app to end")
