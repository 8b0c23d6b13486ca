import signal
import time

import pytest

import harness
from harness import ORIGIN, wait_for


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
    dashboard.reset()
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/?layout")
    app.start()

    found = wait_for(dashboard.layout, timeout=60, what="the dashboard to lay out")
    wait_for(lambda: app.window_state() == "viewable", timeout=10, what="the window")
    time.sleep(0.3)
    wx, wy = app.window_origin()

    def click(element_id):
        x, y = map(int, found["rect:" + element_id].split(","))
        app.click(wx + x, wy + y)

    app.click_element = click
    app.layout = found
    return app


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    rep = outcome.get_result()
    setattr(item, "rep_" + rep.when, rep)
