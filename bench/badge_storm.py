#!/usr/bin/env python3
"""A storm of unread counts in the real app: the dashboard sends the counts 1 to 10,000 in one
go, and we measure how long the event loop is ever unavailable while it works through them,
and how often the tray and the dock are told.

The loop is probed from outside: a thread asks the tray item for a property over D-Bus again
and again; the app answers those on its loop thread, so the slowest answer bounds the longest
stall (plus the bus's own round trip, shown idle for comparison). Counts must reach the tray
tooltip, the icon and the dock, the last one winning.

Run after a build (the dashboard's port must be free; `unshare -n` gives a private one):
  /usr/bin/python3 bench/badge_storm.py
"""

import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
import harness  # noqa: E402
from harness.desktop import Desktop  # noqa: E402
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))  # its helpers
from test_tray_attention import push, start_on_attention_page  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

# The page keeps counts at 9999 at most: 1 to 9999 and then 0 are 10,000 changes.
LAST = 9999


class LoopProbe(threading.Thread):
    """Times one Properties.Get on the tray item after another until stopped."""

    def __init__(self, address, item):
        super().__init__(daemon=True)
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        self.name, path = item.split("/", 1)
        self.path = "/" + path
        self.samples = []
        self.running = True

    def run(self):
        while self.running:
            start = time.perf_counter()
            self.bus.call_sync(self.name, self.path, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Title")),
                               GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 30000, None)
            self.samples.append((time.perf_counter() - start) * 1000)
            time.sleep(0.002)

    def measure(self, seconds=None, until=None):
        self.samples = []
        deadline = time.monotonic() + (seconds or 120)
        while time.monotonic() < deadline and not (until and until()):
            time.sleep(0.02)
        return list(self.samples)


def summary(samples):
    samples = sorted(samples)
    p99 = samples[int(0.99 * (len(samples) - 1))]
    return (f"{len(samples)} probes, median {statistics.median(samples):.2f} ms, "
            f"p99 {p99:.2f} ms, max {samples[-1]:.2f} ms")


def main():
    session = harness.Session()
    desktop = Desktop(session.bus.address)
    app = session.new_app(tempfile.mkdtemp(prefix="bench-storm-"))
    try:
        start_on_attention_page(app)
        item = desktop.item()
        signals = []
        desktop.tray.bus.signal_subscribe(None, "org.kde.StatusNotifierItem", None, None, None,
                                          Gio.DBusSignalFlags.NONE,
                                          lambda *a: signals.append(a[4]))
        probe = LoopProbe(session.bus.address, item)
        probe.start()
        idle = probe.measure(seconds=2)

        first_icon = desktop.tray.properties(item)["IconName"]
        began = time.monotonic()
        push({"badge_run": [1, LAST]})
        push({"badge": 0})

        # The dock hears at most one count a frame, so it may never see 9999 itself; the final
        # 0 after some count above 0 marks the end.
        def done():
            counts = [p["count"] for _, p in desktop.dock.pump()]
            return counts and max(counts) > 0 and counts[-1] == 0

        storm = probe.measure(until=done)
        elapsed = time.monotonic() - began
        probe.running = False
        probe.join()
        desktop.dock.pump()
        props = desktop.tray.properties(item)
        last_icon = props["IconName"]
        assert props["Title"] == "Orvanta Studio", props["Title"]
        serial = lambda name: int(name.rsplit("-", 1)[1])  # noqa: E731

        print(f"loop probe, idle:  {summary(idle)}")
        print(f"loop probe, storm: {summary(storm)}")
        print(f"{LAST + 1} counts applied in {elapsed:.2f} s; tray icon files written: "
              f"{serial(last_icon) - serial(first_icon)}; NewIcon signals: "
              f"{signals.count('NewIcon')}; NewTitle signals: {signals.count('NewTitle')}; "
              f"launcher updates: {len(desktop.dock.updates)}")
    finally:
        if app.procs and app.procs[0].poll() is not None:
            print(f"the app ended with {app.procs[0].returncode}: {app.log_tail()}")
        app.stop()
        desktop.close()
        session.close()


if __name__ == "__main__":
    main()
