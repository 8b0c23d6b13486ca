#!/usr/bin/env python3
"""Start-up to the first dashboard paint, and memory, for Orvanta Studio side by side with
Debian's WebKitGTK MiniBrowser opening the same dashboard page, in interleaved rounds.

The dashboard page sends a beacon (/__painted?t=<its clock>) two animation frames after its load
event; the time from exec to that moment is the start-up figure. Memory is sampled 5 s later as
Pss from /proc/PID/smaps_rollup: the UI process alone, and the web processes apart.

Ours starts on its loader page, which keeps the logo up for at least 600 ms and fades for
300 ms before it moves on; the table also shows the figure without those 900 ms of animation.

Run: scripts/run's build first, then  /usr/bin/python3 bench/startup_compare.py [--runs 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def pss_kb(pid):
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    for line in out.splitlines():
        p, pp = map(int, line.split())
        children.setdefault(pp, []).append(p)
    found, stack = [], [pid]
    while stack:
        for c in children.get(stack.pop(), []):
            found.append(c)
            stack.append(c)
    return found


def painted(dashboard):
    """Wall-clock times (s) the dashboard page stamped into its paint beacons."""
    return [int(r.split("t=", 1)[1].split("&")[0]) / 1000 for r in dashboard.requests()
            if r.startswith("/__painted?t=")]


def run_once(session, name, env_extra):
    profile = harness.Profile(tempfile.mkdtemp(prefix=f"bench-{name}-"))
    env = profile.env(session.display.name, session.bus.address)
    env.update(env_extra)
    before = len(painted(session.dashboard))
    if name.startswith("ours"):
        cmd = [str(harness.APP)]
    else:
        cmd = [MINIBROWSER, "--ignore-tls-errors", harness.ORIGIN + "/"]
    t0 = time.time()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The page stamps the moment itself, so polling can be lazy and leave the CPU to the peers.
    stamps = harness.wait_for(lambda: painted(session.dashboard)[before:], timeout=60,
                              interval=0.25, what=f"{name} to paint")
    startup = stamps[0] - t0
    time.sleep(5)
    ui = pss_kb(proc.pid) / 1024
    web = sum(pss_kb(p) for p in descendants(proc.pid)) / 1024
    proc.terminate()
    proc.wait(timeout=10)
    time.sleep(0.5)
    return startup * 1000, ui, web


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    peers = {
        "ours": {},
        "minibrowser": {},
        "minibrowser-nodmabuf": {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
    }
    session = harness.Session()
    results = {name: [] for name in peers}
    try:
        for name, extra in peers.items():  # warm-up: disk cache and session services
            run_once(session, name, extra)
        for _ in range(args.runs):
            for name, extra in peers.items():
                results[name].append(run_once(session, name, extra))
    finally:
        session.close()

    print(f"| peer | start-up to first dashboard paint, ms (min / median / max) | UI process Pss, MB | web processes Pss, MB |")
    print("|---|---|---|---|")
    for name, rows in results.items():
        s = [r[0] for r in rows]
        print(f"| {name} | {min(s):.0f} / **{statistics.median(s):.0f}** / {max(s):.0f} | "
              f"{statistics.median(r[1] for r in rows):.1f} | {statistics.median(r[2] for r in rows):.1f} |")
    ours = statistics.median(r[0] for r in results["ours"])
    print(f"\nours without the loader's 900 ms of logo and fade: {ours - 900:.0f} ms (median)")


if __name__ == "__main__":
    main()
