"""The engine's web process killed under the running app (as the out-of-memory killer or a driver
fault would): the window comes back on its page with its bridge, and crashes in a row end in the
loader's offline state instead of a reload loop."""

import os
import signal

from harness import wait_for
# The tray test's desktop (notification server, tray and dock) serves here as it is.
from test_tray_attention import desktop, settle_with_count, start_on_attention_page  # noqa: F401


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


def kill_web_process(proc):
    """Kills the web processes now behind the app's windows (-9), as the system's killer does."""
    victims = wait_for(lambda: web_processes(proc.pid), timeout=20, what="a web process")
    for victim in victims:
        os.kill(victim, signal.SIGKILL)
    return victims


def through_the_loader(dashboard, before):
    """True when the loader ran since `before`: its probe of the dashboard's root is logged,
    while the attention page's own polling is not."""
    return "/" in dashboard.requests()[before:]


def test_a_killed_web_process_brings_the_page_back_with_its_bridge(new_app, dashboard, desktop):
    app = new_app()
    proc = start_on_attention_page(app)
    settle_with_count(desktop, 3)

    before = len(dashboard.requests())
    killed = kill_web_process(proc)
    # The page runs again in a new web process, straight away (no loader), and its commands are
    # answered: its count reaches the dock.
    settle_with_count(desktop, 7)
    assert not through_the_loader(dashboard, before)
    assert not set(killed) & set(web_processes(proc.pid))
    assert proc.poll() is None


def test_crashes_in_a_row_end_in_the_offline_state_whose_retry_brings_the_page_back(
        new_app, dashboard, desktop):
    app = new_app()
    proc = start_on_attention_page(app)
    settle_with_count(desktop, 3)
    # The third crash within a minute shows the loader, offline; its retry brings the page back,
    # and the count starts anew.
    for count, loader in [(10, False), (11, False), (12, True), (13, False)]:
        before = len(dashboard.requests())
        kill_web_process(proc)
        settle_with_count(desktop, count)
        assert through_the_loader(dashboard, before) == loader, count
    assert proc.poll() is None
