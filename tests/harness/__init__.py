"""What the test layers share: the X11 end-to-end tests (tests/e2e), the Wayland ones
(tests/wayland), the Windows program under wine (tests/windows), the benchmarks and
`scripts/run --smoke`. pytest finds this package through tests/pytest.ini; a program run on its
own puts tests/ on its path.

    harness.product       the product's names and the build's dashboard, as the build wrote them
    harness.linux         the Linux app on a private X server, bus and demo dashboard
    harness.wayland       the same app under a headless sway
    harness.wine          the Windows program under wine with the stand-in WebView2 runtime
    harness.desktop       a notification server, a tray, a dock and a window manager's doings
    harness.file_manager  a stand-in for the desktop's file manager
    harness.signin        the person's browser in the desktop sign-in
    harness.fixtures      the pytest fixtures the X11 and Wayland layers share

`from harness import ORIGIN, wait_for` still reaches harness.linux's names."""

import importlib
import importlib.util
import time


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    """Polls `predicate` until it answers something true, and answers that."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}")


def __getattr__(name):
    # Tests written against the single harness module import its names from the package; they
    # are harness.linux's, loaded on first use so that the Windows layer never needs the Linux
    # build's names.
    if name.startswith("__"):
        raise AttributeError(name)
    if importlib.util.find_spec(f"{__name__}.{name}") is not None:  # a module of the package
        return importlib.import_module(f"{__name__}.{name}")
    return getattr(importlib.import_module(f"{__name__}.linux"), name)
