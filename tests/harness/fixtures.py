"""The pytest fixtures and hooks the X11 (tests/e2e) and Wayland (tests/wayland) layers share.
A layer's conftest imports them and names its own session:

    from harness.fixtures import dashboard, new_app, pytest_configure, pytest_runtest_makereport
    session = session_fixture(linux.Session)

A session offers new_app(root), close(), logs() ({name: log file} printed when a test fails)
and complaints(apps) (lines of the apps' output that fail a test however it went)."""

import signal

import pytest

from harness import linux


def _interrupt(*_):
    raise KeyboardInterrupt


def pytest_configure(config):
    # A run stopped from outside still tears down its displays, buses, dashboard and apps.
    signal.signal(signal.SIGTERM, _interrupt)
    if not linux.APP.exists():
        raise pytest.UsageError(f"{linux.APP} is missing: build first (scripts/test does)")


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    # Keeps each phase's report on the test, for fixtures to see whether it failed.
    outcome = yield
    rep = outcome.get_result()
    setattr(item, "rep_" + rep.when, rep)


def session_fixture(make_session):
    """A session-wide fixture `session` made by `make_session(dashboard_log=...)`."""
    @pytest.fixture(scope="session")
    def session(tmp_path_factory):
        s = make_session(dashboard_log=tmp_path_factory.mktemp("dashboard") / "server.log")
        yield s
        s.close()
    return session


@pytest.fixture
def dashboard(session):
    return session.dashboard


@pytest.fixture
def new_app(session, tmp_path, request):
    """Makes apps in fresh profiles; all are stopped at the end of the test. On failure the
    apps' output and the session's logs are printed, since that is where the reason is."""
    apps = []

    def make(*args):
        # Extra arguments go to the session's new_app (the X11 session takes a display).
        app = session.new_app(tmp_path / f"profile{len(apps)}", *args)
        apps.append(app)
        return app

    yield make
    for app in apps:
        app.stop()
    rep = getattr(request.node, "rep_call", None)
    if rep is not None and rep.failed:
        for app in apps:
            print(f"--- app output ({app.profile.root}) ---\n{app.log_tail()}")
        for name, path in session.logs().items():
            print(f"--- {name} ---\n" + path.read_text(errors="replace")[-1500:])
    complaints = session.complaints(apps)
    assert not complaints, complaints
