import signal
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))

import harness  # noqa: E402
import compositor  # noqa: E402


def _interrupt(*_):
    raise KeyboardInterrupt


def pytest_configure(config):
    signal.signal(signal.SIGTERM, _interrupt)
    if not harness.APP.exists():
        raise pytest.UsageError(f"{harness.APP} is missing: build first (scripts/test does)")


def pytest_collection_modifyitems(config, items):
    reason = compositor.why_unavailable()
    if reason:
        skip = pytest.mark.skip(reason=f"no Wayland compositor here: {reason}")
        for item in items:
            item.add_marker(skip)


@pytest.fixture(scope="session")
def session(tmp_path_factory):
    s = compositor.WaylandSession(dashboard_log=tmp_path_factory.mktemp("dashboard") / "server.log")
    yield s
    s.close()


@pytest.fixture
def dashboard(session):
    return session.dashboard


@pytest.fixture
def new_app(session, request):
    """Apps in fresh profiles, stopped at the end of the test; on failure their output and the
    compositor's are printed."""
    apps = []

    def make():
        app = session.new_app()
        apps.append(app)
        return app

    yield make
    for app in apps:
        app.stop()
    # GTK's and GLib's complaints mean something of ours is wrong on this display server.
    complaints = [line for app in apps for line in app.log_tail(10**6).splitlines()
                  if "-CRITICAL **" in line or "-WARNING **" in line]
    rep = getattr(request.node, "rep_call", None)
    if rep is not None and rep.failed:
        for app in apps:
            print(f"--- app output ({app.profile.root}) ---\n{app.log_tail()}")
        print("--- sway ---\n" + session.sway.log_path.read_text(errors="replace")[-1500:])
        print("--- session bus ---\n" + session.bus.log_path.read_text(errors="replace")[-1500:])
    assert not complaints, complaints


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    rep = outcome.get_result()
    setattr(item, "rep_" + rep.when, rep)
