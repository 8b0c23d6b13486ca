"""Runs the real app for tests and for `scripts/run --smoke`: a private X server and session
bus, the demo dashboard, and each app start in a fresh profile with a recording opener."""

import functools
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request
from pathlib import Path

from harness import product, wait_for
from harness.product import ROOT

BUILD = Path(os.environ.get("ORVANTA_BUILD_DIR", ROOT / "build"))
PRODUCT = product.read(BUILD)
APP = BUILD / PRODUCT.program
CERT_DIR = BUILD / "dashboard-cert"
DASHBOARD_PORT = PRODUCT.dashboard_port  # the dashboard the demo/test build compiles in
ORIGIN = PRODUCT.dashboard_origin
IDENTIFIER = PRODUCT.identifier
EXTERNAL_SCHEMES = ["http", "https", "mailto", "tel", "whatsapp", "sms", "ftp"]


def window_id(display, pattern):
    """The X id of the first window whose line in `xwininfo -tree` (after the id: the title,
    then the class) matches the regular expression `pattern`, or None."""
    r = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"],
                       capture_output=True, text=True)
    for line in r.stdout.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) ' + pattern, line)
        if m:
            return int(m.group(1), 16)
    return None


def mapping_kb(pid, field):
    """{mapping name: `field` ("Pss", "Rss", ...) in kB} from /proc/PID/smaps; empty if the
    process has gone. A mapping is named by its file's base name (a library's text, data and
    relocations add up under one name), or by the kernel's label ([heap], [stack], ...);
    anonymous mappings without a label are "[anon]"."""
    sizes = {}
    name = None
    try:
        text = Path(f"/proc/{pid}/smaps").read_text()
    except OSError:
        return sizes
    for line in text.splitlines():
        head = line.split(None, 1)[0]
        if "-" in head and not head.endswith(":"):
            fields = line.split(None, 5)
            path = fields[5].strip() if len(fields) > 5 else ""
            if not path:
                name = "[anon]"
            elif path.startswith("["):
                name = "[stack]" if path.startswith("[stack") else path
            else:
                name = Path(path.split(" (deleted)")[0]).name
        elif head == field + ":" and name is not None:
            sizes[name] = sizes.get(name, 0) + int(line.split()[1])
    return sizes


def main_window_id(display):
    """The X id of the app's main window, or None. Found by title and by the app's window class,
    since the tray's fallback icon (used where no StatusNotifierWatcher runs) is a window with
    the same title."""
    identifier = re.escape(IDENTIFIER)
    return window_id(display, rf'"{re.escape(PRODUCT.product_name)}": \("{identifier}" "{identifier}"\)')


class Display:
    """Xvfb on a free display number, 24-bit, the size of a common desktop. It never resets:
    by default an X server resets whenever its last client leaves, and drops a client that
    connects meanwhile, so an app started just as a short xprop or xdotool ends could fail to
    open the display. Tried against Xvfb with a second client churning: 113 of 2,583
    connections failed without -noreset, none of 69,305 with it."""

    def __init__(self):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Openbox:
    """openbox on `display`: placing, sizing and decorating windows as a desktop does."""

    def __init__(self, display):
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env={**os.environ, "DISPLAY": display},
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self._running(display), timeout=30, what="the window manager")

    @staticmethod
    def _running(display):
        r = subprocess.run(["xprop", "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"],
                           capture_output=True, text=True)
        return "window id" in r.stdout

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class SessionBus:
    """A session bus; `config`, a configuration file, replaces the standard session one."""

    def __init__(self, config=None):
        # The services the bus starts (the accessibility bus among them) get a runtime folder of
        # this bus alone: without one they fall back to a folder of the user's that every test
        # run on the machine shares, and one run's accessibility bus, ending, removes the socket
        # another run's still hands out.
        self.runtime = tempfile.mkdtemp(prefix="orvanta-bus-")
        # What the bus says of refused or dropped connections, for a failing test to print.
        self.log_path = Path(self.runtime) / "bus.log"
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(
                ["dbus-daemon", f"--config-file={config}" if config else "--session", "--nofork",
                 "--print-address=1"],
                env={**os.environ, "XDG_RUNTIME_DIR": self.runtime},
                stdout=subprocess.PIPE, stderr=log, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        shutil.rmtree(self.runtime, ignore_errors=True)


@functools.cache
def tls_context():
    # Made once: tests poll the dashboard every few milliseconds.
    return ssl.create_default_context(cafile=str(CERT_DIR / "cert.pem"))


def port_free(port):
    with socket.socket() as s:
        # As the server itself does: sockets of closed connections (TIME_WAIT) don't count.
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
            return True
        except OSError:
            return False


class Dashboard:
    """The demo dashboard on the compiled-in port, with its request log for assertions."""

    def __init__(self, log_path=None):
        if not port_free(DASHBOARD_PORT):
            raise RuntimeError(f"port {DASHBOARD_PORT} is already taken; stop whatever uses it")
        out = open(log_path, "w") if log_path else subprocess.DEVNULL
        self.proc = subprocess.Popen(
            [sys.executable, str(ROOT / "dashboard" / "server.py"), "--port", str(DASHBOARD_PORT),
             "--cert", str(CERT_DIR / "cert.pem"), "--key", str(CERT_DIR / "key.pem")],
            stdout=out, stderr=subprocess.STDOUT)
        wait_for(lambda: self.proc.poll() is not None or not port_free(DASHBOARD_PORT),
                 timeout=10, what="the dashboard to listen")
        if self.proc.poll() is not None:
            raise RuntimeError("the demo dashboard did not start")

    def get_json(self, path):
        with urllib.request.urlopen(ORIGIN + path, context=tls_context(), timeout=10) as r:
            return json.loads(r.read())

    def requests(self):
        return self.get_json("/__log")

    def reports(self):
        return self.get_json("/__reports")

    def layout(self):
        """Where a page opened with ?layout has its controls ({"rect:<id>": "x,y", ...}, centres
        in the viewport), or None until it has reported them all."""
        reports = [r for r in self.reports() if r["frame"] == "layout"]
        if not any(r["cmd"] == "done" for r in reports):
            return None
        return {r["cmd"]: r["result"] for r in reports}

    def painted(self):
        """How many dashboard pages have reported their first paint (/__painted, sent two
        animation frames after load)."""
        return sum(1 for path in self.requests() if path.startswith("/__painted"))

    def bench_report(self):
        """The figures a benchmark page sent to /__bench, as a dict, or None before it did."""
        for path in self.requests():
            if path.startswith("/__bench?"):
                return dict(urllib.parse.parse_qsl(path.split("?", 1)[1]))
        return None

    def reset(self):
        with urllib.request.urlopen(ORIGIN + "/__reset", context=tls_context(), timeout=10):
            pass

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


RECORDER = """#!/bin/sh
printf '%s\\n' "$1" >> "$(dirname "$0")/opened.txt"
"""


class Profile:
    """A fresh HOME with XDG folders, and a stand-in for the system's default handlers that
    records every address it is asked to open (no real browser ever starts)."""

    def __init__(self, root):
        self.root = Path(root)
        self.home = self.root / "home"
        self.data_home = self.home / ".local" / "share"
        self.config_home = self.home / ".config"
        self.runtime = self.root / "runtime"
        for d in (self.data_home / "applications", self.config_home, self.home / ".cache", self.runtime):
            d.mkdir(parents=True, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.bin = self.root / "bin"
        self.bin.mkdir(exist_ok=True)
        recorder = self.bin / "record-open"
        recorder.write_text(RECORDER)
        recorder.chmod(0o755)
        mime = ";".join(f"x-scheme-handler/{s}" for s in EXTERNAL_SCHEMES)
        (self.data_home / "applications" / "recorder.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\nMimeType={mime};\n")
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n" +
            "".join(f"x-scheme-handler/{s}=recorder.desktop\n" for s in EXTERNAL_SCHEMES))

    @property
    def data_dir(self):
        return self.data_home / IDENTIFIER

    def opened(self):
        f = self.bin / "opened.txt"
        return f.read_text().splitlines() if f.exists() else []

    def env(self, display, bus):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_"))}
        env.update(HOME=str(self.home), XDG_DATA_HOME=str(self.data_home),
                   XDG_CONFIG_HOME=str(self.config_home), XDG_CACHE_HOME=str(self.home / ".cache"),
                   XDG_RUNTIME_DIR=str(self.runtime), DISPLAY=display,
                   DBUS_SESSION_BUS_ADDRESS=bus, NO_AT_BRIDGE="1", GDK_BACKEND="x11",
                   # The app's whole log, milestones and debug lines too, goes to its output.
                   G_MESSAGES_DEBUG="orvanta")
        return env


class App:
    def __init__(self, profile, display, bus):
        self.profile = profile
        self.display = display
        self.bus = bus
        self.procs = []

    @property
    def log_path(self):
        return self.profile.root / "app.log"

    def start(self, *args, env=None, program=APP):
        """Starts the app with `args`; `env` adds to or replaces variables of the profile's."""
        # Output goes to a file, never to an unread pipe that could fill up and stall the app.
        with open(self.log_path, "ab") as out:
            proc = subprocess.Popen([str(program), *args],
                                    env={**self.profile.env(self.display, self.bus), **(env or {})},
                                    stdout=out, stderr=subprocess.STDOUT)
        self.procs.append(proc)
        return proc

    def start_on_layout(self, dashboard):
        """Starts the app on the dashboard's home page with ?layout and waits until the page has
        located its controls and painted; answers the controls' centres ({"rect:<id>": "x,y",
        ...}) and a function that clicks one of them, by its id, for real."""
        self.profile.data_dir.mkdir(parents=True, exist_ok=True)
        self.last_page_file.write_text(ORIGIN + "/?layout")
        self.start()
        found = wait_for(dashboard.layout, timeout=60, what="the dashboard to lay out")
        wait_for(lambda: self.window_state() == "viewable", timeout=10, what="the window")
        # A click before the page's first paint can reach the window before the page takes it.
        wait_for(dashboard.painted, timeout=20, what="the page's first paint")
        wx, wy = self.window_origin()

        def click(element_id):
            x, y = map(int, found["rect:" + element_id].split(","))
            self.click(wx + x, wy + y)

        return found, click

    def log_tail(self, size=2000):
        return self.log_path.read_text(errors="replace")[-size:] if self.log_path.exists() else ""

    @property
    def last_page_file(self):
        return self.profile.data_dir / "last-page.txt"

    def hand_over_socket(self):
        """A client socket connected to the running instance's hand-over socket. The socket
        lives in the data folder, whose path can be longer than a socket address allows, so it
        is reached through an open descriptor of the folder, as the app does."""
        folder = os.open(self.profile.data_dir, os.O_RDONLY | os.O_DIRECTORY)
        try:
            s = socket.socket(socket.AF_UNIX)
            s.connect(f"/proc/self/fd/{folder}/{IDENTIFIER}-sic.sock")
            return s
        finally:
            os.close(folder)

    def last_page(self):
        f = self.last_page_file
        return f.read_text() if f.exists() else None

    def _main_window_info(self):
        """xwininfo's fields for the main window, or None when it does not exist."""
        window = main_window_id(self.display)
        if window is None:
            return None
        r = subprocess.run(["xwininfo", "-display", self.display, "-id", hex(window)],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None
        fields = {}
        for line in r.stdout.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return fields

    def window_property(self, name):
        """An X property of the main window as xprop prints it ("NAME(TYPE) = value"), or None."""
        window = main_window_id(self.display)
        if window is None:
            return None
        r = subprocess.run(["xprop", "-display", self.display, "-id", hex(window), name],
                           capture_output=True, text=True)
        return r.stdout.strip() if r.returncode == 0 else None

    def window_state(self):
        """'viewable', 'unmapped' or None when the main window does not exist (X's view)."""
        info = self._main_window_info()
        if info is None or "Map State" not in info:
            return None
        return "viewable" if info["Map State"] == "IsViewable" else "unmapped"

    def window_origin(self):
        """Absolute screen position of the main window's client area."""
        info = self._main_window_info()
        return int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])

    def window_size(self):
        """Width and height of the main window's client area, in pixels."""
        info = self._main_window_info()
        return int(info["Width"]), int(info["Height"])

    def window_pixel(self, x, y):
        """The (r, g, b) the X server shows at (x, y) of the main window, or None."""
        window = main_window_id(self.display)
        if window is None:
            return None
        r = subprocess.run(["import", "-display", self.display, "-window", hex(window),
                            "-crop", f"1x1+{x}+{y}", "txt:-"], capture_output=True, text=True)
        m = re.search(r"srgb\((\d+),(\d+),(\d+)\)", r.stdout)
        return tuple(int(v) for v in m.groups()) if m else None

    def resize(self, width, height):
        """Asks for a new size of the main window's client area, as the end of a drag would."""
        subprocess.run(["xdotool", "windowsize", str(main_window_id(self.display)), str(width),
                        str(height)], env={**os.environ, "DISPLAY": self.display}, check=True)

    def click(self, x, y):
        """A real click of the left button at screen position (x, y)."""
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"],
                       env={**os.environ, "DISPLAY": self.display}, check=True)

    def visible_windows(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.procs[0].pid)],
                           env={**os.environ, "DISPLAY": self.display}, capture_output=True, text=True)
        return len(r.stdout.split())

    def handovers(self):
        """The argument lists of every second start the running instance received (test
        builds record them in the data folder), in arrival order."""
        f = self.profile.data_dir / "handovers.jsonl"
        if not f.exists():
            return []
        return [json.loads(line)["args"] for line in f.read_text().splitlines() if line.endswith("}")]

    def run_env(self):
        """The environment a program started inside this app's desktop session sees."""
        return self.profile.env(self.display, self.bus)

    def snapshot(self, dest, timeout=15):
        """Asks a test build for a web-view snapshot of the main window and copies it to dest."""
        shot = self.profile.data_dir / "snapshot.png"
        shot.unlink(missing_ok=True)
        (self.profile.data_dir / "snapshot.request").write_text("")
        wait_for(shot.exists, timeout=timeout, what="the snapshot")
        shutil.copyfile(shot, dest)
        return Path(dest)

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
        for p in self.procs:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()


def start_on_home(app, dashboard):
    """Starts `app` on the dashboard's home page and locates the page's controls on screen:
    app.click_element(id) then clicks one for real."""
    dashboard.reset()
    app.layout, app.click_element = app.start_on_layout(dashboard)
    return app


class Session:
    """Display + bus + dashboard, for a test run or for the smoke run."""

    def __init__(self, dashboard_log=None):
        self.display = Display()
        self.bus = SessionBus()
        try:
            self.dashboard = Dashboard(dashboard_log)
        except Exception:
            self.bus.close()
            self.display.close()
            raise

    def new_app(self, root=None, display=None):
        """An app in a fresh profile, on `display` (a name) or the session's own."""
        return App(Profile(root or tempfile.mkdtemp(prefix="orvanta-e2e-")),
                   display or self.display.name, self.bus.address)

    def logs(self):
        return {"session bus": self.bus.log_path}

    def complaints(self, apps):
        return []

    def close(self):
        self.dashboard.close()
        self.bus.close()
        self.display.close()


def smoke(out_png):
    """Starts the app in a fresh profile, waits until the dashboard page remembered itself,
    and saves a snapshot of the window."""
    session = Session()
    app = session.new_app()
    try:
        proc = app.start()
        wait_for(lambda: app.last_page() or proc.poll() is not None, timeout=60,
                 what="the dashboard page to remember itself")
        wait_for(lambda: session.dashboard.painted() or proc.poll() is not None, timeout=30,
                 what="the dashboard page's first paint")
        if proc.poll() is not None:
            raise RuntimeError(f"the app exited with status {proc.returncode}: {app.log_tail()}")
        app.snapshot(out_png)
        return out_png
    finally:
        app.stop()
        session.close()
