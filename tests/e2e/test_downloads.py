"""Downloads in the real app: the dashboard's export lands in the Downloads folder the desktop
names in user-dirs (a localised one here), under its own name and then a numbered one, and each
finished file is shown by the desktop's file manager (a stand-in on the test bus), or, without
one, its folder is opened. Links planted in the folder are never written through, a cut-off
body is never kept or shown, long names are shortened rather than lost, and a frame's flood of
downloads does not flood the file manager."""

import os
import re
import stat
import urllib.parse
import urllib.request

import pytest

from harness.file_manager import FileManager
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
    _, click = app.start_on_layout(dashboard)
    return app, downloads, lambda: click("download-orders")


def names(folder):
    return {p.name for p in folder.iterdir()}


def shown_paths(file_manager):
    return [urllib.parse.unquote(urllib.parse.urlsplit(uri).path)
            for call in file_manager.shown() for uri in call]


@pytest.fixture
def downloading(new_app, dashboard):
    """Starts the app on a page whose cross-origin frame downloads the dashboard's `path`
    `count` times with no click (dashboard /burst); answers the app and its Downloads folder.
    `prepare(downloads)` runs before the app starts."""
    def start(path, count=1, prepare=None):
        dashboard.reset()
        app = new_app()
        downloads = app.profile.home / DOWNLOADS
        downloads.mkdir()
        (app.profile.config_home / "user-dirs.dirs").write_text(
            f'XDG_DOWNLOAD_DIR="$HOME/{DOWNLOADS}"\n')
        if prepare:
            prepare(app, downloads)
        app.profile.data_dir.mkdir(parents=True, exist_ok=True)
        query = urllib.parse.urlencode({"count": count, "path": path})
        app.last_page_file.write_text(f"{ORIGIN}/burst?{query}")
        app.start()
        return app, downloads
    return start


def settled(downloads):
    """True when no download of ours is still being written in the folder."""
    return not any(name.startswith(".incomplete-download-") for name in names(downloads))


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


def test_links_planted_in_the_folder_are_never_written_through(downloading, file_manager):
    outside = {}

    def plant(app, downloads):
        autostart = app.profile.config_home / "autostart"
        autostart.mkdir()
        existing = app.profile.home / "notes.txt"
        existing.write_text("mine")
        outside.update(autostart=autostart, existing=existing)
        # A dangling link where WebKit would write the first download's temporary file, one at
        # the next free name, and one to an existing file at the temporary name after it.
        os.symlink(autostart / "planted.desktop", downloads / "report.pdf.wkdownload")
        os.symlink(autostart / "planted2.desktop", downloads / "report (1).pdf")
        os.symlink(existing, downloads / "report (2).pdf.wkdownload")

    app, downloads = downloading("/download/report.pdf", count=2, prepare=plant)
    wait_for(lambda: len(file_manager.shown()) == 2 and settled(downloads), timeout=60,
             what="both downloads to finish")
    kept = [downloads / "report.pdf", downloads / "report (2).pdf"]
    assert sorted(shown_paths(file_manager)) == sorted(map(str, kept))
    for file in kept:
        assert not file.is_symlink() and file.read_bytes() == served("/download/report.pdf")
    # (The app's own start-at-login entry is the one file there.)
    assert not any(outside["autostart"].glob("planted*"))
    assert outside["existing"].read_text() == "mine"
    assert names(downloads) == {"report.pdf", "report.pdf.wkdownload", "report (1).pdf",
                                "report (2).pdf", "report (2).pdf.wkdownload"}


@pytest.mark.parametrize("query", [
    pytest.param(
        "framing=chunked&cut=294912",  # a chunked body cut on a chunk boundary (18 whole chunks)
        marks=pytest.mark.xfail(strict=True, reason=(
            "libsoup 3.2 reads the end of the connection where a chunk's size line is due as "
            "the end of the body, and WebKitGTK 2.50 reports nothing else: the download ends "
            "as a success of unannounced length. Drop this mark when the engine fails it."))),
    "framing=chunked&cut=300000",  # ... and in the middle of a chunk
    "framing=length&cut=300000",   # a body of announced length cut short
])
def test_a_cut_off_download_is_neither_kept_nor_shown(downloading, file_manager, query):
    app, downloads = downloading(f"/download-body/cut.bin?size=1048576&{query}")
    # Its end is either logged as a failure or, wrongly, shown as a finished file.
    ended = re.compile(r"downloads: keeping the download cut\.bin: [a-z-]+: from \S+ did not end properly")
    wait_for(lambda: (ended.search(app.log_tail()) or file_manager.shown()) and settled(downloads),
             timeout=60, what="the cut download to end")
    assert ended.search(app.log_tail()), app.log_tail()
    assert "size=1048576" not in app.log_tail()  # the log keeps no query
    assert names(downloads) == set()
    assert file_manager.shown() == []


def test_a_whole_chunked_download_is_kept(downloading, file_manager):
    path = "/download-body/whole.bin?size=1048576&framing=chunked"
    app, downloads = downloading(path)
    wait_for(lambda: file_manager.shown() and settled(downloads), timeout=60,
             what="the download to finish")
    assert (downloads / "whole.bin").read_bytes() == served(path)
    assert shown_paths(file_manager) == [str(downloads / "whole.bin")]
    # The app keeps its own folders private without a umask of its own, so a download gets the
    # mode any program of the user's would give it (0644 under the usual umask of 022).
    umask = os.umask(0)
    os.umask(umask)
    assert stat.S_IMODE((downloads / "whole.bin").stat().st_mode) == 0o666 & ~umask


STAGING = ".incomplete-download-"


def test_downloads_land_after_crashed_runs_left_their_folders(downloading, file_manager):
    def crashed_runs(app, downloads):
        # A thousand runs ended mid-download and left their empty folders; one left a file.
        for n in range(1, 1001):
            (downloads / f"{STAGING}{n}").mkdir()
        (downloads / f"{STAGING}7" / "report.pdf").write_bytes(b"whole")

    app, downloads = downloading("/download/report.pdf", prepare=crashed_runs)
    wait_for(lambda: file_manager.shown() or app.procs[0].poll() is not None, timeout=90,
             what="the download to be shown")
    wait_for(lambda: names(downloads) == {"report.pdf", f"{STAGING}7"}, timeout=30,
             what="the download to settle")
    assert (downloads / "report.pdf").read_bytes() == served("/download/report.pdf")
    assert shown_paths(file_manager) == [str(downloads / "report.pdf")]


def test_a_download_that_cannot_be_staged_is_logged(downloading, file_manager):
    def no_folder(app, downloads):
        # Where the Downloads folder should be stands a file: nothing can be made in it.
        downloads.rmdir()
        downloads.write_text("not a folder")

    app, downloads = downloading("/download/report.pdf", prepare=no_folder)
    failed = re.compile(r"downloads: staging the download of \S+ in the Downloads folder: "
                        r"no-staging-folder")
    wait_for(lambda: failed.search(app.log_tail()), timeout=60, what="the failure to be logged")
    assert downloads.read_text() == "not a folder"
    assert file_manager.shown() == []


ARABIC_TITLE = "تقرير" * 25  # 125 letters, 250 bytes


@pytest.mark.parametrize("name, kept", [
    # 254 bytes: the engine's ".wkdownload" would take it past the limit.
    (ARABIC_TITLE + ".pdf", ARABIC_TITLE[:115] + ".pdf"),
    # 243 bytes: fits once, but not with " (1)" and the engine's suffix.
    ("x" * 239 + ".csv", "x" * 230 + ".csv"),
])
def test_long_names_are_shortened_not_lost(downloading, file_manager, name, kept):
    path = "/download/" + urllib.parse.quote(name)
    app, downloads = downloading(path, count=2)
    wait_for(lambda: len(file_manager.shown()) == 2 and settled(downloads), timeout=60,
             what="both downloads to finish")
    numbered = kept[:-4] + " (1)" + kept[-4:]
    assert names(downloads) == {kept, numbered}
    for each in (kept, numbered):
        assert (downloads / each).read_bytes() == served(path)
    assert sorted(shown_paths(file_manager)) == sorted(str(downloads / n) for n in (kept, numbered))


def test_a_frames_burst_of_downloads_does_not_flood_the_file_manager(downloading, file_manager):
    count = 200
    app, downloads = downloading("/download/burst-{i}.csv", count=count)
    expected = {f"burst-{i}.csv" for i in range(count)}
    wait_for(lambda: names(downloads) == expected, timeout=120, what="every download to finish")
    # Every file is there; the file manager was asked for only some of them (the pacing of
    # system opens: 8 at once, then 4 a second; here the burst ends in a few seconds), not once
    # per download.
    shown = shown_paths(file_manager)
    assert 1 <= len(shown) < count // 2
    assert all(os.path.basename(p) in expected for p in shown)


def served(path):
    with urllib.request.urlopen(ORIGIN + path, context=tls_context(), timeout=10) as r:
        return r.read()


def served_export():
    with urllib.request.urlopen(ORIGIN + "/download/" + urllib.parse.quote(EXPORT),
                                context=tls_context(), timeout=10) as r:
        return r.read()
