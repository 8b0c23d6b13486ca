"""What a killed run leaves behind, in the real app: temporaries next to the files the app
replaces whole, and the tray's icon files in the runtime folder. The next start clears them,
and however often the app is killed while it writes, no file ever has more than one
temporary."""

import os
import random
import re
import signal

from harness import IDENTIFIER, ORIGIN, wait_for

TEMPORARY = re.compile(r"(?P<target>.+)\.tmp(-\d+-\d+)?")
ICON = re.compile(r"tray-(?P<pid>\d+)-\d+\.png")
WANDER = re.compile(re.escape(ORIGIN) + r"/wander(\?step=\d+)?")


def tray_folder(app):
    """The profile's icon folder: "tray-" and the FNV-1a hash of its data folder's path."""
    digest = 0xcbf29ce484222325
    for byte in os.fsencode(app.profile.data_dir):
        digest = ((digest ^ byte) * 0x100000001b3) % 2**64
    return app.profile.runtime / IDENTIFIER / f"tray-{digest:016x}"


def temporaries(folder):
    """The temporaries in `folder`, by the file they belong to."""
    found = {}
    for path in folder.iterdir():
        m = TEMPORARY.fullmatch(path.name)
        if m:
            found.setdefault(m.group("target"), []).append(path.name)
    return found


def icon_pids(app):
    folder = tray_folder(app)
    if not folder.is_dir():
        return set()
    return {int(m.group("pid")) for m in map(ICON.fullmatch, os.listdir(folder)) if m}


def test_a_start_clears_what_killed_runs_left_and_keeps_the_rest(new_app, dashboard):
    dashboard.reset()
    app = new_app()
    data = app.profile.data_dir
    data.mkdir(parents=True)
    page = ORIGIN + "/orders"
    app.last_page_file.write_text(page)
    debris = ["last-page.txt.tmp", "last-page.txt.tmp-4242-0", "last-page.txt.tmp-4242-1",
              ".window-state.json.tmp-4242-2"]
    for name in debris:
        (data / name).write_text(ORIGIN + "/half-an-addr")
    kept = {"notes.txt.tmp-1-2": "notes", "last-page.txt.bak": ORIGIN + "/settings"}
    for name, text in kept.items():
        (data / name).write_text(text)
    tray = tray_folder(app)
    tray.mkdir(parents=True)
    # Icons of killed runs: one under a number that now belongs to a live process (this one),
    # as happens once process numbers come round again.
    old_icons = [f"tray-{os.getpid()}-3.png", "tray-4242-1.png"]
    for name in old_icons + ["not-ours.png"]:
        (tray / name).write_bytes(b"\x89PNG")

    proc = app.start()
    wait_for(lambda: "/orders" in dashboard.requests() or proc.poll() is not None, timeout=60,
             what="the remembered page to load")
    assert proc.poll() is None, app.log_tail()
    wait_for(lambda: proc.pid in icon_pids(app), timeout=10, what="the tray's own icon")

    assert temporaries(data) == {"notes.txt": ["notes.txt.tmp-1-2"]}
    for name, text in kept.items():
        assert (data / name).read_text() == text
    assert app.last_page() == page
    assert icon_pids(app) == {proc.pid}
    assert (tray / "not-ours.png").exists()


def changes_of_the_page_file(app, count, proc):
    """Waits until the page file has held `count` further addresses."""
    for _ in range(count):
        before = app.last_page()
        wait_for(lambda: app.last_page() != before or proc.poll() is not None, timeout=60,
                 what="the wandering page to be remembered")
        assert proc.poll() is None, app.log_tail()


def test_kills_while_the_page_file_is_written_leave_one_temporary_at_most(new_app, dashboard):
    app = new_app()
    app.profile.data_dir.mkdir(parents=True)
    app.last_page_file.write_text(ORIGIN + "/wander")
    rng = random.Random(5)
    for _ in range(12):
        proc = app.start()
        # The page moves on every few milliseconds, so the app is writing the file all along;
        # the kill lands after a varying number of writes.
        changes_of_the_page_file(app, rng.randint(1, 4), proc)
        os.kill(proc.pid, signal.SIGKILL)
        proc.wait(timeout=10)
        for names in temporaries(app.profile.data_dir).values():
            assert len(names) == 1, names
        assert WANDER.fullmatch(app.last_page()), app.last_page()  # whole, never half

    # A start after all that finds the page it was on and clears the debris; a quit that is
    # not a kill leaves nothing behind.
    proc = app.start()
    wait_for(lambda: proc.pid in icon_pids(app) or proc.poll() is not None, timeout=60,
             what="the tray's icon")
    assert proc.poll() is None, app.log_tail()
    assert icon_pids(app) == {proc.pid}
    changes_of_the_page_file(app, 2, proc)
    proc.terminate()
    assert proc.wait(timeout=20) == 0
    assert temporaries(app.profile.data_dir) == {}
    assert icon_pids(app) == set()
    assert WANDER.fullmatch(app.last_page()), app.last_page()
