"""`python3 -m harness smoke OUT.png` (from tests/, or with tests/ on PYTHONPATH): the app
against the demo dashboard on a private X server, a snapshot of its window at OUT.png once the
dashboard page has painted. scripts/run --smoke runs it."""

import signal
import sys

from harness import linux


def _exit_on_term(*_):
    raise SystemExit(1)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, _exit_on_term)  # so the finally blocks stop what we started
    if len(sys.argv) == 3 and sys.argv[1] == "smoke":
        try:
            print(linux.smoke(sys.argv[2]))
        except Exception as e:  # the reason, in one line, for whoever ran it
            print(f"smoke run failed: {e}", file=sys.stderr)
            sys.exit(1)
    else:
        print("usage: python3 -m harness smoke OUT.png", file=sys.stderr)
        sys.exit(2)
