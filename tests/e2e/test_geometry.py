"""The window comes back where the user left it: the real app under a real window manager
(openbox on its own Xvfb; placing and maximising are a window manager's work), moved, resized
and maximised through the window manager as a user would, ended as a desktop session ends it
(SIGTERM, SIGINT), and started again."""

import json
import os
import re
import signal
import subprocess

import pytest

import harness
from harness.desktop import Desktop
from harness import main_window_id, wait_for


@pytest.fixture(scope="module")
def desktop(session):
    """A display with a window manager for this module alone, on the test session's bus. (A
    second bus would start a second accessibility-bus launcher, whose exit removes the socket the
    first one still hands out.)"""
    display = harness.Display()
    wm = harness.Openbox(display.name)
    # A tray host, so closing the window hides it to the tray instead of quitting.
    tray = Desktop(session.bus.address, with_notifications=False)
    yield display.name, session.bus.address
    tray.close()
    wm.close()
    display.close()


class Window:
    """The app's main window as the window manager sees it."""

    def __init__(self, app):
        self.app = app
        self.display = app.display
        self._id = None

    def id(self):
        # Found once and kept: a tree walk of the display can miss a window while others come
        # and go, and the window keeps its id while the app runs.
        if self._id is None:
            self._id = wait_for(lambda: main_window_id(self.display), timeout=30,
                                what="the main window")
        return self._id

    def wmctrl(self, *args):
        """wmctrl on this window: ("-e", ...), ("-b", ...) change it, ("-c",) asks it to close."""
        target = ["-c", hex(self.id())] if args == ("-c",) else ["-r", hex(self.id()), *args]
        subprocess.run(["wmctrl", "-i", *target], env={**os.environ, "DISPLAY": self.display},
                       check=True)

    def geometry(self):
        """(x, y, width, height) of the client area on the screen, or None when X cannot say."""
        r = subprocess.run(["xwininfo", "-display", self.display, "-id", hex(self.id())],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None
        fields = dict(re.findall(r"^\s*(Absolute upper-left [XY]|Width|Height):\s*(-?\d+)", r.stdout, re.M))
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def fullscreen(self):
        r = subprocess.run(["xprop", "-display", self.display, "-id", hex(self.id()), "_NET_WM_STATE"],
                           capture_output=True, text=True)
        return "_NET_WM_STATE_FULLSCREEN" in r.stdout

    def maximised(self):
        r = subprocess.run(["xprop", "-display", self.display, "-id", hex(self.id()), "_NET_WM_STATE"],
                           capture_output=True, text=True)
        return "_NET_WM_STATE_MAXIMIZED_HORZ" in r.stdout and "_NET_WM_STATE_MAXIMIZED_VERT" in r.stdout

    def hide_and_show(self, start):
        """Closes the window to the tray and brings it back with a second start."""
        self.wmctrl("-c")
        wait_for(lambda: self.app.window_state() == "unmapped", timeout=10, what="the hiding")
        assert start()[0].wait(timeout=15) == 0
        self.shown()

    def shown(self):
        """Waits until the window is on screen. (Its state hints are set before that, so they
        say nothing about whether the window manager has taken it on yet.)"""
        wait_for(lambda: self.app.window_state() == "viewable", timeout=30, what="the window")

    def settled(self, check):
        """Waits until `check(geometry)` holds for the window, then answers the geometry."""
        def current():
            geometry = self.geometry()
            return geometry if geometry and check(geometry) else None
        try:
            return wait_for(current, timeout=15, what="the window to settle")
        except TimeoutError:
            raise AssertionError(f"the window stayed at {self.geometry()}, maximised: "
                                 f"{self.maximised()}, record: {saved_record(self)}") from None


@pytest.fixture
def start(desktop, tmp_path):
    """Starts the app in one profile (again and again); every run is stopped at the end."""
    display, bus = desktop
    app = harness.App(harness.Profile(tmp_path / "profile"), display, bus)

    def run(*args):
        proc = app.start(*args)
        return proc, Window(app)

    run.app = app
    yield run
    app.stop()


def end(proc, how):
    proc.send_signal(how)
    assert proc.wait(timeout=20) == 0


def saved_record(window):
    text = (window.app.profile.data_dir / ".window-state.json").read_text()
    return json.loads(text)["main"]


def test_moved_and_resized_comes_back_there(start):
    proc, window = start()
    window.shown()
    window.wmctrl("-e", "0,150,100,1000,700")
    moved = window.settled(lambda g: g[2:] == (1000, 700) and g[0] < 300)

    # Closed to the tray and brought back by a second start: still there.
    window.hide_and_show(start)
    assert window.settled(lambda g: g == moved) == moved

    end(proc, signal.SIGTERM)  # the end of the session saves the geometry
    assert saved_record(window)["width"] == 1000 and not saved_record(window)["maximized"]
    proc, window = start()
    window.shown()
    assert window.settled(lambda g: g == moved) == moved
    end(proc, signal.SIGTERM)

    # A hidden start restores the window without showing it; shown later, it is in place.
    def reached():
        return start.app.log_tail(10**6).count("the dashboard is reached")

    before = reached()
    proc, window = start("--hidden")
    window.id()  # the hidden window exists
    # The dashboard reached in the hidden window: the start is over, with the window unshown.
    wait_for(lambda: reached() > before, timeout=60, what="the hidden start to reach the dashboard")
    assert window.app.window_state() == "unmapped"
    assert start()[0].wait(timeout=15) == 0
    window.shown()
    assert window.settled(lambda g: g == moved) == moved


def test_maximised_comes_back_maximised_over_its_old_place(start):
    proc, window = start()
    window.shown()
    window.wmctrl("-e", "0,200,150,1100,720")
    normal = window.settled(lambda g: g[2:] == (1100, 720))
    # Each close to the tray marks a point by which the app has taken in what came before: X
    # delivers the window manager's events in order. (Live questions to X can already see a
    # later state, so steps taken at a robot's pace would otherwise blur together.)
    window.hide_and_show(start)
    window.wmctrl("-b", "add,maximized_vert,maximized_horz")
    wait_for(window.maximised, timeout=10, what="the window to maximise")
    # Closed to the tray, then ended while hidden.
    window.wmctrl("-c")
    wait_for(lambda: window.app.window_state() == "unmapped", timeout=10, what="the window to hide")
    end(proc, signal.SIGINT)
    assert saved_record(window)["maximized"]

    # Twice: a maximised start that ends maximised must keep the old place too.
    for _ in range(2):
        proc, window = start()
        window.shown()
        wait_for(window.maximised, timeout=10, what="the window to come back maximised")
        window.wmctrl("-c")
        wait_for(lambda: window.app.window_state() == "unmapped", timeout=10, what="the hiding")
        end(proc, signal.SIGTERM)
    proc, window = start()
    window.shown()
    wait_for(window.maximised, timeout=10, what="the window to come back maximised")
    window.wmctrl("-b", "remove,maximized_vert,maximized_horz")
    assert window.settled(lambda g: g == normal) == normal
    end(proc, signal.SIGTERM)


def test_a_pages_full_screen_at_session_end_is_not_kept(start, dashboard):
    """The page's own full screen (the dashboard's button; a video's asks the same way) still on
    when the session ends: the next start comes back at the normal size and place, not full
    screen, where nothing would let the user leave it."""
    dashboard.reset()
    app = start.app
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(harness.ORIGIN + "/?layout")
    proc, window = start()
    window.shown()
    layout = wait_for(dashboard.layout, timeout=60, what="the dashboard to lay out")
    first = window.settled(lambda g: True)
    # Moved only, so the controls stay where the page reported them.
    window.wmctrl("-e", "0,150,100,-1,-1")
    normal = window.settled(lambda g: g[2:] == first[2:] and g[0] < 300)

    x, y = map(int, layout["rect:present-fullscreen"].split(","))
    app.click(normal[0] + x, normal[1] + y)  # a real click: pages go full screen only on one
    wait_for(window.fullscreen, timeout=10, what="the page's full screen")
    window.settled(lambda g: g == (0, 0, 1920, 1080))
    end(proc, signal.SIGTERM)
    record = saved_record(window)
    assert not record["fullscreen"], record
    assert (record["width"], record["height"]) == normal[2:], record

    proc, window = start()
    window.shown()
    assert window.settled(lambda g: g == normal) == normal
    assert not window.fullscreen()
    end(proc, signal.SIGTERM)
