import signal

import pytest

import harness


def _interrupt(*_):
    raise KeyboardInterrupt


def pytest_configure(config):
    # A run stopped from outside still tears down its X server, bus, dashboard and apps.
    signal.signal(signal.SIGTERM, _interrupt)
    if not harness.APP.exists():
        raise pytest.UsageError(f"{harness.APP} is missing: build first (scripts/test does)")


@pytest.fixture(scope="session")
def session(tmp_path_factory):
    s = harness.Session(dashboard_log=tmp_path_factory.mktemp("dashboard") / "server.log")
    yield s
    s.close()


@pytest.fixture
def dashboard(session):
    return session.dashboard


@pytest.fixture
def new_app(session, tmp_path, request):
    """Makes apps in fresh profiles; all are stopped at the end of the test. On failure the
    app's output is printed, since that is where the reason is."""
    apps = []

    def make(display=None):
        app = session.new_app(tmp_path / f"profile{len(apps)}", display)
        apps.append(app)
        return app

    yield make
    for app in apps:
        app.stop()
    rep = getattr(request.node, "rep_call", None)
    if rep is not None and rep.failed:
        for app in apps:
            print(f"--- app output ({app.profile.root}) ---\n{app.log_tail()}")
        print("--- session bus ---\n" + session.bus.log_path.read_text(errors="replace")[-1500:])


@pytest.fixture
def home(new_app, dashboard):
    """The app on the dashboard's home page, with the page's controls located on screen:
    app.click_element(id) clicks one for real."""
    return harness.start_on_home(new_app(), dashboard)


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    rep = outcome.get_result()
    setattr(item, "rep_" + rep.when, rep)
