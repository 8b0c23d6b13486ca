#!/usr/bin/env python3
"""Page command round trip (invoke -> answer), the app beside its floor in the same session.

The app: a dashboard page calls remember_page n times one after another through the page
bridge. The floor (bench/bridge_floor): the same page in a bare WebKitGTK window posts the
same message string to one script message handler that answers at once. The page times each
round trip with performance.now() (cross-origin isolated, so the clock is fine-grained). The
two peers take turns for several rounds so machine noise falls on both.

With --distinct every call remembers a new address, so each one hands the app a file to write
(the burst a dashboard makes when its history moves quickly): the loop must not wait for the
disk, and the last address must be the one on disk once the app has ended.

Run after a build:  /usr/bin/python3 bench/bridge_roundtrip.py [n] [rounds] [--distinct]
"""

import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
import harness  # noqa: E402

DISTINCT = "--distinct" in sys.argv
ARGS = [a for a in sys.argv[1:] if a != "--distinct"]
N = int(ARGS[0]) if ARGS else 10000
ROUNDS = int(ARGS[1]) if len(ARGS) > 1 else 3
FLOOR = harness.BUILD / "bench" / "bridge_floor"
KEYS = ("p50", "p90", "p99", "max", "mean", "total")


def page(peer):
    return f"{harness.ORIGIN}/bench/bridge?n={N}&peer={peer}" + ("&distinct=1" if DISTINCT else "")


def figures(session):
    report = harness.wait_for(session.dashboard.bench_report, timeout=600,
                              what="the page to finish its calls")
    if report.get("isolated") != "true":
        raise RuntimeError("the bench page is not cross-origin isolated; its clock is too coarse")
    return {**{key: float(report[key]) for key in KEYS}, "last": report["last"]}


def run_app(session):
    app = session.new_app(tempfile.mkdtemp(prefix="bench-bridge-"))
    try:
        app.profile.data_dir.mkdir(parents=True, exist_ok=True)
        app.last_page_file.write_text(page("app"))
        app.start()
        row = figures(session)
    finally:
        app.stop()
    # Whatever the burst, the address on disk is the last one remembered.
    if app.last_page() != row["last"]:
        raise RuntimeError(f"last-page.txt holds {app.last_page()!r}, not {row['last']!r}")
    return row


def run_floor(session):
    profile = harness.Profile(tempfile.mkdtemp(prefix="bench-floor-"))
    proc = subprocess.Popen([str(FLOOR), page("floor")],
                            env={**profile.env(session.display.name, session.bus.address),
                                 "WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return figures(session)
    finally:
        proc.terminate()
        proc.wait(timeout=10)


def show(name, rows):
    median = {key: statistics.median(row[key] for row in rows) for key in KEYS}
    cells = "  ".join(f"{key} {median[key]:7.3f}" for key in KEYS)
    print(f"{name:6} (median of {len(rows)} rounds, ms)  {cells}")
    return median


def main():
    if not FLOOR.exists():
        sys.exit(f"{FLOOR} is missing: build the default preset first")
    session = harness.Session()
    results = {"app": [], "floor": []}
    try:
        for round_no in range(ROUNDS):
            for name, run in (("floor", run_floor), ("app", run_app)):
                session.dashboard.reset()
                row = run(session)
                results[name].append(row)
                print(f"round {round_no + 1} {name:5}: " +
                      "  ".join(f"{key} {row[key]:.3f}" for key in KEYS), flush=True)
    finally:
        session.close()
    what = "each remembering a new address" if DISTINCT else "the same address each time"
    print(f"\npage-command round trip over {N} calls ({what}), {ROUNDS} rounds each, same session:")
    app = show("app", results["app"])
    floor = show("floor", results["floor"])
    print("app / floor:  " + "  ".join(f"{key} {app[key] / floor[key]:.2f}x" for key in KEYS))


if __name__ == "__main__":
    main()
