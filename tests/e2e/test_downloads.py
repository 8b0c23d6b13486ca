"""Downloads in the real app: the dashboard's export lands in the Downloads folder the desktop
names in user-dirs (a localised one here), under its own name and then a numbered one, and each
finished file is shown by the desktop's file manager (a stand-in on the test bus), or, without
one, its folder is opened."""

import time
import urllib.parse
import urllib.request

import pytest

from file_manager import FileManager
from harness import ORIGIN, tls_context, wait_for

EXPORT = "orders-2024.csv"
DOWNLOADS = "التنزيلات"  # the Downloads folder of an Arabic desktop


@pytest.fixture
def file_manager(session):
    manager = FileManager(session.bus.address)
    yield manager
    manager.close()


@pytest.fixture
def exporting(new_app, dashboard):
    """The app on the dashboard's home page in a profile whose Downloads folder is localised;
    answers the app, its Downloads folder and a function that clicks the export button."""
    dashboard.reset()
    app = new_app()
    downloads = app.profile.home / DOWNLOADS
    downloads.mkdir()
    (app.profile.config_home / "user-dirs.dirs").write_text(
        f'XDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_DOWNLOAD_DIR="$HOME/{DOWNLOADS}"\n')
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/?layout")
    app.start()

    def layout():
        reports = {r["cmd"]: r["result"] for r in dashboard.reports() if r["frame"] == "layout"}
        return reports if "done" in reports else None

    found = wait_for(layout, timeout=60, what="the dashboard to lay out")
    wait_for(lambda: app.window_state() == "viewable", timeout=10, what="the window")
    time.sleep(0.3)
    wx, wy = app.window_origin()
    x, y = map(int, found["rect:download-orders"].split(","))
    return app, downloads, lambda: app.click(wx + x, wy + y)


def names(folder):
    return {p.name for p in folder.iterdir()}


def test_export_twice_gives_the_plain_and_the_numbered_name(exporting, file_manager):
    app, downloads, click_export = exporting
    # Two clicks in a row: the second download starts before the first file is complete.
    click_export()
    click_export()
    expected = {EXPORT, "orders-2024 (1).csv"}
    wait_for(lambda: names(downloads) == expected and len(file_manager.shown()) == 2,
             timeout=30, what="both downloads to finish")
    body = served_export()
    for name in expected:
        assert (downloads / name).read_bytes() == body, name
    shown = sorted(urllib.parse.unquote(urllib.parse.urlsplit(uri).path)
                   for call in file_manager.shown() for uri in call)
    assert shown == sorted(str(downloads / name) for name in expected)
    assert app.profile.opened() == []  # nothing went to another handler
    assert not (app.profile.home / "Downloads").exists()


def test_without_a_file_manager_the_folder_opens(exporting):
    app, downloads, click_export = exporting
    # The profile's recording handler stands in for whatever opens folders.
    with open(app.profile.config_home / "mimeapps.list", "a") as f:
        f.write("inode/directory=recorder.desktop\n")
    click_export()
    wait_for(lambda: app.profile.opened(), timeout=30, what="the folder to open")
    assert names(downloads) == {EXPORT}
    assert app.profile.opened() == [str(downloads)]  # GIO hands a local folder over by path


def served_export():
    with urllib.request.urlopen(ORIGIN + "/download/" + urllib.parse.quote(EXPORT),
                                context=tls_context(), timeout=10) as r:
        return r.read()
