#!/usr/bin/env python3
"""A page asks for 1,000 external opens at once. Reports how long until the application
answers the next page command (how long its loop was busy), and how many addresses reached the
system's handler (a recording stand-in; at most a bounded number are queued).

Run after a build:  /usr/bin/python3 bench/open_burst.py [count]
"""

import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the harness package
import harness  # noqa: E402


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    session = harness.Session()
    app = session.new_app(tempfile.mkdtemp(prefix="bench-burst-"))
    try:
        app.profile.data_dir.mkdir(parents=True, exist_ok=True)
        app.last_page_file.write_text(f"{harness.ORIGIN}/bench/bridge?burst={count}")
        app.start()

        figures = harness.wait_for(session.dashboard.bench_report, timeout=120,
                                   what="the burst to be answered")
        time.sleep(2)  # let the launched stand-ins write what they were given
        print(f"{figures['burst']} open_external calls: next command answered after "
              f"{figures['next_answer_ms']} ms; all answered after {figures['all_answered_ms']} ms; "
              f"handed to the system's handler: {len(app.profile.opened())}")
    finally:
        app.stop()
        session.close()


if __name__ == "__main__":
    main()
