import pytest

from harness import linux
from harness.fixtures import (dashboard, new_app, pytest_configure,  # noqa: F401
                              pytest_runtest_makereport, session_fixture)

session = session_fixture(linux.Session)


@pytest.fixture
def home(new_app, dashboard):
    """The app on the dashboard's home page, with the page's controls located on screen:
    app.click_element(id) clicks one for real."""
    return linux.start_on_home(new_app(), dashboard)
