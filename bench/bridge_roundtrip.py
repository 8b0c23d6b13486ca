#!/usr/bin/env python3
"""Page command round trip (invoke -> answer) in the real app: a dashboard page calls
remember_page 10,000 times one after another and reports p50/p99/max of the round trips,
measured with performance.now() in the page.

Run after a build:  /usr/bin/python3 bench/bridge_roundtrip.py
"""

import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
import harness  # noqa: E402


N = int(sys.argv[1]) if len(sys.argv) > 1 else 10000


def main():
    session = harness.Session()
    app = session.new_app(tempfile.mkdtemp(prefix="bench-bridge-"))
    try:
        app.profile.data_dir.mkdir(parents=True, exist_ok=True)
        app.last_page_file.write_text(harness.ORIGIN + "/bench/bridge?n=" + str(N))
        app.start()

        figures = harness.wait_for(session.dashboard.bench_report, timeout=600,
                                   what="the page to finish its calls")
        print(f"bridge round trip over {figures['n']} calls: p50 {float(figures['p50']):.3f} ms, "
              f"p99 {float(figures['p99']):.3f} ms, max {float(figures['max']):.3f} ms, "
              f"mean {float(figures['mean']):.3f} ms (page cross-origin isolated: {figures.get('isolated')})")
    finally:
        app.stop()
        session.close()


if __name__ == "__main__":
    main()
