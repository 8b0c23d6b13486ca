"""The engine's web process killed under the running app (as the out-of-memory killer or a driver
fault would): the window comes back on its page through the loader, with its bridge, also after
an outage of the dashboard's server; crashes in a row hold the loader's offline state until a
person retries; a pop-up open at the time closes and the app lives on."""

import os
import signal
import socket
import threading

import harness
from harness.desktop import load_png
from harness import DASHBOARD_PORT, wait_for
# The tray test's desktop (notification server, tray and dock) serves here as it is.
from test_tray_attention import desktop, settle_with_count, start_on_attention_page  # noqa: F401

RETRY_BUTTON = (0xD9, 0x90, 0x6F)  # the loader's retry button


def web_processes(pid):
    """The WebKit web processes among the descendants of process `pid`."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append((int(entry), name))
    found, queue = [], [pid]
    while queue:
        for child, name in children.get(queue.pop(), []):
            queue.append(child)
            if name.startswith("WebKitWebProces"):
                found.append(child)
    return found


def kill_web_process(proc, spare=()):
    """Kills the web processes now behind the app's windows (-9), as the system's killer does;
    those in `spare`, killed before and perhaps not yet reaped, are not waited for."""
    victims = wait_for(lambda: [p for p in web_processes(proc.pid) if p not in spare], timeout=20,
                       what="a web process")
    for victim in victims:
        os.kill(victim, signal.SIGKILL)
    return victims


def through_the_loader(dashboard, before):
    """True when the loader ran since `before`: its probe of the dashboard's root is logged,
    while the attention page's own polling is not."""
    return "/" in dashboard.requests()[before:]


def log_count(app, part):
    return app.log_path.read_text(errors="replace").count(part) if app.log_path.exists() else 0


HELD = "until a person retries"  # the log's word for the offline state that holds


def retry_button(app, tmp_path):
    """Where the loader's retry button shows in the window (its centre), or None."""
    try:
        # A snapshot fails while the window has no page (between a crash and the next load).
        shot = app.snapshot(tmp_path / "loader.png", timeout=3)
    except TimeoutError:
        return None
    width, height, rows = load_png(shot)
    channels = len(rows[0]) // width  # a snapshot has no alpha channel
    hits = [(x, y) for y in range(0, height, 2) for x in range(0, width, 2)
            if tuple(rows[y][channels * x:channels * x + 3]) == RETRY_BUTTON]
    if not hits:
        return None
    return sum(x for x, _ in hits) // len(hits), sum(y for _, y in hits) // len(hits)


def press_retry(app, tmp_path):
    """Clicks the loader's retry button for real, as a person would."""
    x, y = wait_for(lambda: retry_button(app, tmp_path), timeout=20, what="the retry button")
    wx, wy = app.window_origin()
    app.click(wx + x, wy + y)


def test_a_killed_web_process_brings_the_page_back_with_its_bridge(new_app, dashboard, desktop):
    app = new_app()
    proc = start_on_attention_page(app)
    settle_with_count(desktop, 3)

    before = len(dashboard.requests())
    killed = kill_web_process(proc)
    # The page runs again in a new web process, through the loader, and its commands are
    # answered: its count reaches the dock. The crash is in the log.
    settle_with_count(desktop, 7)
    assert through_the_loader(dashboard, before)
    assert not set(killed) & set(web_processes(proc.pid))
    assert proc.poll() is None
    assert log_count(app, "recovery: the engine's process behind the main window ended: crashed") == 1


def test_crashes_in_a_row_hold_the_offline_state_until_a_person_retries(
        new_app, dashboard, desktop, tmp_path):
    app = new_app()
    proc = start_on_attention_page(app)
    settle_with_count(desktop, 3)
    for count in (10, 11):
        before = len(dashboard.requests())
        kill_web_process(proc)
        settle_with_count(desktop, count)
        assert through_the_loader(dashboard, before), count
    # The third within a minute holds the loader offline. The engine lost again there brings the
    # same state back, not the page: no automatic step starts the count anew.
    before = len(dashboard.requests())
    killed = []
    for held in (1, 2):
        killed += kill_web_process(proc, spare=killed)
        wait_for(lambda: log_count(app, HELD) == held, timeout=20, what=f"offline state {held}")
        wait_for(lambda: retry_button(app, tmp_path), timeout=20, what="the loader offline")
    assert "/__attention" not in dashboard.requests()[before:]  # nothing loaded the page
    # A person's retry brings the page back, and the count starts anew: the next crash reloads.
    press_retry(app, tmp_path)
    settle_with_count(desktop, 12)
    kill_web_process(proc)
    settle_with_count(desktop, 13)
    assert log_count(app, HELD) == 2
    assert proc.poll() is None


class DownServer:
    """The dashboard's port taken by a listener that closes every connection at once, as a
    server that is down would answer: the app's attempts reach it, and none succeeds."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", DASHBOARD_PORT))
        self.sock.listen(16)
        self.sock.settimeout(0.1)
        self.refused = 0
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._refuse, daemon=True)
        self.thread.start()

    def _refuse(self):
        while not self.stopped.is_set():
            try:
                connection, _ = self.sock.accept()
            except TimeoutError:
                continue
            connection.close()
            self.refused += 1

    def close(self):
        self.stopped.set()
        self.thread.join(timeout=10)
        self.sock.close()


def test_an_engine_lost_during_an_outage_comes_back_with_the_server(
        session, new_app, desktop, tmp_path):
    app = new_app()
    proc = start_on_attention_page(app)
    settle_with_count(desktop, 3)
    session.dashboard.close()
    down = DownServer()
    try:
        kill_web_process(proc)
        # The window tried the server, could not reach it, and says so.
        wait_for(lambda: down.refused, timeout=20, what="an attempt to reach the server")
        wait_for(lambda: retry_button(app, tmp_path), timeout=20, what="the offline state")
    finally:
        down.close()
        session.dashboard = harness.Dashboard()
    # Nobody acts: the server back, the page comes back on its own.
    settle_with_count(desktop, 4)
    assert "/" in session.dashboard.requests()
    assert proc.poll() is None


def test_a_popup_open_when_the_engine_goes_closes_and_the_app_lives_on(home, dashboard):
    home.click_element("open-popup")
    wait_for(lambda: home.visible_windows() == 2, timeout=10, what="the pop-up window")
    proc = home.procs[0]
    loads = len(dashboard.requests())
    kill_web_process(proc)
    # The pop-up's page is not brought back: its window closes. The main window's page is.
    wait_for(lambda: proc.poll() is not None or "/?layout" in dashboard.requests()[loads:],
             timeout=30, what="the main page to load again")
    assert proc.poll() is None, f"the app ended with status {proc.returncode}"
    wait_for(lambda: home.visible_windows() == 1, timeout=10, what="the pop-up to close")
