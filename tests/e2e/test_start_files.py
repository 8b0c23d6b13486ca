"""The files the app reads at start, damaged: the real app still starts, shows its window and
ends cleanly, whatever sits at their names. And the data folder is its owner's alone."""

import json
import os
import signal
import stat

import pytest

from harness import IDENTIFIER, ORIGIN, wait_for


def a_folder(path):
    path.mkdir()
    (path / "inside").write_text("{}")


def a_fifo(path):
    # Nobody ever writes it: a plain open for reading would wait for ever.
    os.mkfifo(path)


def brackets(path):
    path.write_text("[" * (10 * 1024 * 1024))


def state_file(profile):
    return profile.data_dir / ".window-state.json"


CASES = [
    ("window state: a folder", state_file, a_folder),
    ("window state: a FIFO", state_file, a_fifo),
    ("window state: ten megabytes of brackets", state_file, brackets),
    ("last page: a FIFO", lambda p: p.data_dir / "last-page.txt", a_fifo),
    ("mimeapps.list: a FIFO", lambda p: p.config_home / "mimeapps.list", a_fifo),
    ("mimeapps.list: a folder", lambda p: p.config_home / "mimeapps.list", a_folder),
    ("the scheme handler's entry: a FIFO",
     lambda p: p.data_home / "applications" / f"{IDENTIFIER}.url-handler.desktop", a_fifo),
    ("the autostart entry: a FIFO",
     lambda p: p.config_home / "autostart" / f"{IDENTIFIER}.desktop", a_fifo),
]


@pytest.mark.parametrize("where, make", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_a_damaged_file_read_at_start_counts_as_none(new_app, where, make):
    app = new_app()
    path = where(app.profile)
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists():
        path.unlink()
    make(path)
    proc = app.start()
    wait_for(lambda: proc.poll() is not None or app.window_state() == "viewable", timeout=60,
             what="the window")
    assert proc.poll() is None, app.log_tail()
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=20) == 0, app.log_tail()
    if where is state_file and not path.is_dir():
        # Replaced at the end by a state file of the window as it was.
        assert stat.S_ISREG(path.lstat().st_mode)
        assert "main" in json.loads(path.read_text())


def test_the_data_folder_is_its_owners_alone(new_app):
    app = new_app()
    data = app.profile.data_dir
    # As an earlier version left it: open to every local user, its files too.
    data.mkdir(parents=True)
    os.chmod(data, 0o755)
    app.last_page_file.write_text("")
    os.chmod(app.last_page_file, 0o644)
    proc = app.start()
    wait_for(lambda: app.window_state() == "viewable", timeout=60, what="the window")
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=20) == 0, app.log_tail()
    assert stat.S_IMODE(data.stat().st_mode) == 0o700
    assert stat.S_IMODE(state_file(app.profile).stat().st_mode) == 0o600

    # A new profile: the folder is made private from the start.
    fresh = new_app()
    proc = fresh.start()
    wait_for(lambda: fresh.window_state() == "viewable", timeout=60, what="the window")
    assert stat.S_IMODE(fresh.profile.data_dir.stat().st_mode) == 0o700
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=20) == 0, fresh.log_tail()


def open_tree(top, files):
    """A folder tree as an earlier version left it: folders 0755, files 0644."""
    for name in files:
        path = top / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("kept")
    for path in [top, *top.rglob("*")]:
        os.chmod(path, 0o755 if path.is_dir() else 0o644)


def open_entries(top):
    """Every folder below `top` (itself included) that is not 0700, and every other entry that
    is not 0600; links inside are neither followed nor counted."""
    found = []
    for path in [top, *top.rglob("*")]:
        st = path.lstat()
        if stat.S_ISLNK(st.st_mode):
            continue
        want = 0o700 if stat.S_ISDIR(st.st_mode) else 0o600
        if stat.S_IMODE(st.st_mode) != want:
            found.append((str(path.relative_to(top)), oct(stat.S_IMODE(st.st_mode))))
    return found


def the_folders_where_they_are(profile):
    data, cache = profile.data_dir, profile.home / ".cache" / IDENTIFIER
    open_tree(data, ["webkit/cookies.sqlite", "last-page.txt"])
    open_tree(cache, ["webkit/WebKitCache/Version 17/Records/old-record"])
    return data, cache


def the_folders_behind_links(profile):
    # Moved to another disk, as people do, and linked back where the app looks.
    data, cache = profile.root / "disk" / "data", profile.root / "disk" / "cache"
    open_tree(data, ["webkit/cookies.sqlite", "last-page.txt"])
    open_tree(cache, ["webkit/old-record"])
    os.symlink(data, profile.data_dir)
    os.symlink(cache, profile.home / ".cache" / IDENTIFIER)
    return data, cache


@pytest.mark.parametrize("make_folders", [the_folders_where_they_are, the_folders_behind_links],
                         ids=["where they are", "behind links"])
def test_the_engines_cache_and_profile_are_their_owners_alone(new_app, dashboard, make_folders):
    dashboard.reset()
    app = new_app()
    data, cache = make_folders(app.profile)
    (data / "last-page.txt").write_text(ORIGIN + "/orders")
    # A page of the dashboard, so the engine writes its cache, cookies and storage as it runs.
    proc = app.start()
    wait_for(lambda: "/orders" in dashboard.requests() or proc.poll() is not None, timeout=60,
             what="the remembered page to load")
    assert proc.poll() is None, app.log_tail()
    # A file the engine makes this run (and the one the fault was first seen on).
    wait_for(lambda: (cache / "webkit" / "hsts-storage.sqlite").exists(), timeout=30,
             what="the engine's first cache file")
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=20) == 0, app.log_tail()
    assert open_entries(data) == [] and open_entries(cache) == []


def test_a_saved_size_no_screen_holds_comes_back_within_the_screen(new_app):
    # Where no window manager limits a window (here: none at all), the app itself must.
    app = new_app()
    app.profile.data_dir.mkdir(parents=True)
    state_file(app.profile).write_text(json.dumps({"main": {
        "width": 32767, "height": 32767, "x": 10, "y": 10, "prev_x": 0, "prev_y": 0,
        "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}))
    proc = app.start()
    wait_for(lambda: app.window_state() == "viewable", timeout=60, what="the window")
    info = app._main_window_info()
    assert int(info["Width"]) <= 1920 and int(info["Height"]) <= 1080, info
    proc.send_signal(signal.SIGTERM)
    assert proc.wait(timeout=20) == 0, app.log_tail()
    record = json.loads(state_file(app.profile).read_text())["main"]
    assert record["width"] <= 1920 and record["height"] <= 1080, record
