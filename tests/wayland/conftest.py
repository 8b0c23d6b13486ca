import pytest

from harness import wayland
from harness.fixtures import (dashboard, new_app, pytest_configure,  # noqa: F401
                              pytest_runtest_makereport, session_fixture)


def pytest_collection_modifyitems(config, items):
    reason = wayland.why_unavailable()
    if reason:
        skip = pytest.mark.skip(reason=f"no Wayland compositor here: {reason}")
        for item in items:
            item.add_marker(skip)


session = session_fixture(wayland.WaylandSession)
