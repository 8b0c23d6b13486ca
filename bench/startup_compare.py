#!/usr/bin/env python3
"""Start-up to the first dashboard paint, and memory, for Orvanta Studio side by side with
Debian's WebKitGTK MiniBrowser opening the same dashboard page, in interleaved rounds.

The dashboard page sends a beacon (/__painted?t=<its clock>) two animation frames after its load
event; the time from exec to that moment is the start-up figure. Memory is sampled 5 s later as
Pss from /proc/PID/smaps_rollup: the UI process alone, and the web processes apart.

Ours starts on its loader page, which keeps the logo up for at least 600 ms and fades for
300 ms before it moves on; the table also shows the figure without those 900 ms of animation.

The floor is the peer harness's bare WebKitGTK window (minishell: one window, one web view),
with the DMA-BUF renderer off as ours picks it on a machine without a render node, and opened at
our main window's size (read from src/app/main_window_spec.cpp): the X shared-memory buffer and
the backing store grow with the window's area, so a smaller floor window would look leaner than
it is. For ours
and the floor the report also breaks the UI process's and the web process's Pss down by
mapping (/proc/PID/smaps), largest differences first, so a gap can be traced to a library,
the heap or anonymous memory.

To measure a change, --before runs another build's program (with its web-extensions folder
beside it) as one more peer, "before", in the same interleaved rounds, and the report breaks it
down against ours too.

The demo build makes its first update check 2 s after start, before the sample; a release build
makes it 20 s after start. The check's HTTP runs in a helper process (modules/http-fetch) that
has ended by then, so the UI figure is the same before and after a check. A copy of the program
and its web-extensions folder without the modules folder beside it shows that: its checks fail,
and nothing else changes.

Run: scripts/run's build first, then, in a network namespace of its own (the dashboard takes
ports 8443-8445):
  unshare -n sh -c 'ip link set lo up && /usr/bin/python3 bench/startup_compare.py [--runs 5]'
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
import harness  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parent))
import process_memory as memory  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
PERF_DIR = Path(os.environ.get("PERF_DIR", "/work/shared/perf"))
MINISHELL = Path(tempfile.gettempdir()) / "orvanta-bench-minishell"
MAIN_WINDOW_SPEC = harness.ROOT / "src" / "app" / "main_window_spec.cpp"


def main_window_size():
    """Our main window's default size in logical pixels, as the code sets it, e.g. "1320x840"."""
    text = MAIN_WINDOW_SPEC.read_text()
    width, height = (re.search(rf"\.{side} = (\d+),", text) for side in ("width", "height"))
    if not width or not height:
        sys.exit(f"no .width/.height in {MAIN_WINDOW_SPEC}")
    return f"{width.group(1)}x{height.group(1)}"


def painted(dashboard):
    """Wall-clock times (s) the dashboard page stamped into its paint beacons."""
    return [int(r.split("t=", 1)[1].split("&")[0]) / 1000 for r in dashboard.requests()
            if r.startswith("/__painted?t=")]


def run_once(session, name, env_extra, before_program=None):
    profile = harness.Profile(tempfile.mkdtemp(prefix=f"bench-{name}-"))
    env = profile.env(session.display.name, session.bus.address)
    env.update(env_extra)
    before = len(painted(session.dashboard))
    if name == "before":
        cmd = [str(before_program)]
    elif name.startswith("ours"):
        cmd = [str(harness.APP)]
    elif name.startswith("floor"):
        cmd = [str(MINISHELL), "--ignore-tls-errors", f"--size={main_window_size()}",
               harness.ORIGIN + "/"]
    else:
        cmd = [MINIBROWSER, "--ignore-tls-errors", harness.ORIGIN + "/"]
    t0 = time.time()
    output = profile.root / "output.txt"
    with output.open("wb") as sink:
        proc = subprocess.Popen(cmd, env=env, stdout=sink, stderr=subprocess.STDOUT)
    # The page stamps the moment itself, so polling can be lazy and leave the CPU to the peers.
    try:
        stamps = harness.wait_for(lambda: painted(session.dashboard)[before:], timeout=60,
                                  interval=0.25, what=f"{name} to paint")
    except TimeoutError:
        proc.kill()
        sys.exit(f"{name} did not paint (exit status {proc.wait()}); its output:\n"
                 + output.read_text(errors="replace")[-3000:])
    startup = stamps[0] - t0
    time.sleep(5)
    ui = memory.pss_kb(proc.pid) / 1024
    web_pids = memory.web_processes(proc.pid)
    web = sum(memory.pss_kb(p) for p in web_pids) / 1024
    network = sum(memory.pss_kb(p) for p in memory.network_processes(proc.pid)) / 1024
    maps = {"UI": memory.breakdown_kb(proc.pid), "web": memory.sum_breakdowns(web_pids)}
    proc.terminate()
    proc.wait(timeout=10)
    time.sleep(0.5)
    return startup * 1000, ui, web, network, maps


def mean_maps(rows, process):
    """Pss by mapping, kB, averaged over the runs."""
    total = {}
    for row in rows:
        for name, kb in row[4][process].items():
            total[name] = total.get(name, 0) + kb / len(rows)
    return total


def build_minishell():
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                           capture_output=True, text=True, check=True).stdout.split()
    subprocess.run(["gcc", "-O2", "-o", str(MINISHELL), str(PERF_DIR / "minishell.c"), *flags],
                   check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", help="comma-separated peers to run (default: all)")
    ap.add_argument("--before", type=Path, help="another build's orvanta-studio, run as the peer "
                    "\"before\" beside ours")
    args = ap.parse_args()
    peers = {
        "ours": {},
        "floor": {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
        "minibrowser": {},
        "minibrowser-nodmabuf": {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
    }
    if args.only:
        peers = {name: extra for name, extra in peers.items() if name in args.only.split(",")}
    if args.before:
        peers = {"before": {}, **peers}
    if "floor" in peers:
        build_minishell()
    session = harness.Session()
    results = {name: [] for name in peers}
    try:
        for name, extra in peers.items():  # warm-up: disk cache and session services
            run_once(session, name, extra, args.before)
        for _ in range(args.runs):
            for name, extra in peers.items():
                results[name].append(run_once(session, name, extra, args.before))
    finally:
        session.close()

    print("| peer | start-up to first dashboard paint, ms (min / median / max) | UI process Pss, MB "
          "| web processes Pss, MB | network process Pss, MB |")
    print("|---|---|---|---|---|")
    for name, rows in results.items():
        s = [r[0] for r in rows]
        print(f"| {name} | {min(s):.0f} / **{statistics.median(s):.0f}** / {max(s):.0f} | "
              f"{statistics.median(r[1] for r in rows):.1f} | {statistics.median(r[2] for r in rows):.1f} | "
              f"{statistics.median(r[3] for r in rows):.1f} |")
    if "ours" in results:
        ours = statistics.median(r[0] for r in results["ours"])
        print(f"\nours without the loader's 900 ms of logo and fade: {ours - 900:.0f} ms (median)")
    pairs = [(a, b) for a, b in (("ours", "floor"), ("before", "floor"), ("ours", "before"))
             if a in results and b in results]
    for a, b in pairs:
        for index, process in ((1, "UI"), (2, "web")):
            o = statistics.median(r[index] for r in results[a])
            f = statistics.median(r[index] for r in results[b])
            print(f"\n{process} process: {a} {o:.1f} MB, {b} {f:.1f} MB, {100 * (o / f - 1):+.1f} %")
            print(f"| mapping | {a}, kB | {b}, kB | difference, kB |\n|---|---|---|---|")
            for name, x, y in memory.differences(mean_maps(results[a], process),
                                                 mean_maps(results[b], process)):
                print(f"| {name} | {x:.0f} | {y:.0f} | {x - y:+.0f} |")


if __name__ == "__main__":
    main()
