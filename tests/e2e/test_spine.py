"""The app for real: loader page, dashboard, remembered page, one instance, hidden start, and
callers of page commands checked by the shell's stamp, not by what a page says."""


import json
import re

import pytest

import harness
from harness import ORIGIN, ROOT, mapping_kb, wait_for

ACL = "Command {} not allowed by ACL"
COMMANDS = ["start_url", "remember_page", "open_external", "set_badge", "notify"]


def paths(dashboard):
    return dashboard.requests()


def test_loader_then_dashboard_and_the_page_is_remembered(new_app, dashboard):
    app = new_app()
    before = len(paths(dashboard))
    proc = app.start()
    assert wait_for(app.last_page, timeout=60, what="remember_page") == ORIGIN + "/"
    assert proc.poll() is None
    seen = paths(dashboard)[before:]
    # The loader's probe of "/" comes first, then the dashboard page itself.
    assert seen[:2] == ["/", "/"]


def dashboard_header_rgb():
    """The test dashboard's header colour, from its style sheet: the first thing of the dashboard
    the window's corner shows, distinct from the loader's background."""
    css = (ROOT / "dashboard" / "static" / "app.css").read_text()
    colour = re.search(r"\.topbar \{[^}]*background: #([0-9a-fA-F]{6});", css).group(1)
    return tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))


def upload_memory_kb(pid):
    """Resident System V shared memory of the process: cairo's pool of uploads to the X server."""
    return sum(kb for name, kb in mapping_kb(pid, "Rss").items() if name.startswith("SYSV"))


def test_the_loader_and_the_dashboard_reuse_one_upload_buffer(new_app, dashboard):
    """Without GPU buffers each frame reaches the X server through shared memory. The loader's
    full frame, the small frames of its spinning logo and the dashboard's full frame must leave
    one window's worth of it resident, not two."""
    app = new_app()
    proc = app.start()
    header = dashboard_header_rgb()
    wait_for(lambda: app.window_pixel(4, 4) == header, timeout=60, what="the dashboard on screen")
    resident = upload_memory_kb(proc.pid)
    if resident == 0:
        pytest.skip("frames reach the X server without shared memory here (GPU buffers)")
    width, height = app.window_size()
    frame_kb = width * height * 4 / 1024
    assert frame_kb <= resident < 1.5 * frame_kb, (resident, frame_kb)


@pytest.fixture(params=["bare X server", "window manager"])
def desktop(request):
    """The display an app runs on: the session's own (None), or one of its own that a window
    manager runs."""
    if request.param == "bare X server":
        yield None
        return
    display = harness.Display()
    wm = harness.Openbox(display.name)
    yield display.name
    wm.close()
    display.close()


def test_a_window_made_smaller_holds_no_more_upload_memory(desktop, new_app, dashboard):
    """Frames of a window that started large and was made small fit in the shared memory its
    large frames already touched; the smaller ones must not take more of it on top."""
    app = new_app(desktop)
    app.profile.data_dir.mkdir(parents=True)
    (app.profile.data_dir / ".window-state.json").write_text(json.dumps({"main": {
        "width": 1880, "height": 1000, "x": 10, "y": 10, "prev_x": 10, "prev_y": 10,
        "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}))
    proc = app.start()
    header = dashboard_header_rgb()

    def shown_at(width, height):
        # The header spans the window: its far corner in the header colour is a frame drawn
        # at this size.
        return (app.window_pixel(width - 4, 4) == header and app.window_size() == (width, height))

    wait_for(lambda: shown_at(1880, 1000), timeout=60, what="the dashboard on screen, large")
    large = upload_memory_kb(proc.pid)
    if large == 0:
        pytest.skip("frames reach the X server without shared memory here (GPU buffers)")
    app.resize(1000, 700)
    wait_for(lambda: shown_at(1000, 700), timeout=20, what="the dashboard drawn small")
    assert upload_memory_kb(proc.pid) <= large


def test_restart_reopens_the_remembered_page(new_app, dashboard):
    app = new_app()
    app.start()
    wait_for(app.last_page, timeout=60, what="first start")
    app.stop()
    app.procs.clear()
    app.last_page_file.write_text(ORIGIN + "/projects/42?tab=files\n")  # a hand-edited line break
    before = len(paths(dashboard))
    app.start()
    wait_for(lambda: "/projects/42?tab=files" in paths(dashboard)[before:], timeout=60,
             what="the remembered page to load")


def test_hidden_start_and_hand_over_to_the_running_instance(new_app):
    app = new_app()
    first = app.start("--hidden")
    wait_for(app.last_page, timeout=60, what="the hidden instance to reach the dashboard")
    assert app.window_state() == "unmapped"

    # A logon-style second start with --hidden changes nothing and ends at once. It ends only
    # after the first instance has acted on its hand-over.
    second = app.start("--hidden")
    assert second.wait(timeout=15) == 0
    assert app.window_state() == "unmapped"

    # A plain second start brings the window up and ends with status 0.
    third = app.start()
    assert third.wait(timeout=15) == 0
    wait_for(lambda: app.window_state() == "viewable", timeout=10, what="the window to show")
    assert first.poll() is None


def probe_results(dashboard, frame):
    """What the command probe in `frame` reported so far: command -> outcome."""
    return {r["cmd"]: r["result"] for r in dashboard.reports() if r.get("frame") == frame}


def test_hostile_frames_and_popups_get_no_command(new_app, dashboard):
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/hostile")
    app.start()

    # A frame of another origin, and one of the dashboard's own origin: neither is the top-level
    # document of the main window, so neither gets anything.
    for frame in ("foreign", "main"):
        results = wait_for(lambda: len(probe_results(dashboard, frame)) >= len(COMMANDS)
                           and probe_results(dashboard, frame),
                           timeout=60, what=f"the {frame} frame to try every command")
        for command in COMMANDS:
            assert results[command] == "rejected: " + ACL.format(command), (frame, command)
        # A request nested 100,000 deep is still answered, once, with an error.
        deep = wait_for(lambda: probe_results(dashboard, frame).get("deep"), timeout=30,
                        what=f"the {frame} frame's deep request")
        assert deep.startswith("rejected: "), (frame, deep)


def test_a_rewritten_document_keeps_its_bridge(new_app, dashboard):
    # A top page and its frame each replace their document with document.open(), which erases
    # every event listener, then call every command: each call is still answered once, and the
    # top page's calls still do their work.
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/rewritten")
    app.start()

    for frame in ("rewritten-top", "rewritten-frame"):
        wait_for(lambda: "deep" in probe_results(dashboard, frame), timeout=60,
                 what=f"the {frame} document to try every command")
    top, framed = probe_results(dashboard, "rewritten-top"), probe_results(dashboard, "rewritten-frame")
    for command in COMMANDS:
        # start_url is only for the application's own pages.
        expected = "rejected: " + ACL.format(command) if command == "start_url" else "resolved"
        assert top[command].startswith(expected), (command, top[command])
        assert framed[command] == "rejected: " + ACL.format(command), (command, framed[command])
    assert top["deep"].startswith("rejected: ") and framed["deep"].startswith("rejected: ")
    wait_for(lambda: app.last_page() == ORIGIN + "/orders?remembered-by=rewritten-top",
             what="the rewritten page's address to be remembered")


def test_a_page_that_replaces_built_ins_keeps_its_bridge(new_app, dashboard):
    # The page replaces JSON.stringify, string, array and map methods, event dispatch,
    # document.URL, location.href and Function.prototype.call before it calls every command:
    # the bridge took what it needs before the page ran, so each call is answered as usual.
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/tampered")
    app.start()

    wait_for(lambda: "deep" in probe_results(dashboard, "tampered"), timeout=60,
             what="the tampering page to try every command")
    results = probe_results(dashboard, "tampered")
    for command in COMMANDS:
        expected = "rejected: " + ACL.format(command) if command == "start_url" else "resolved"
        assert results[command].startswith(expected), (command, results[command])
    assert results["deep"].startswith("rejected: "), results["deep"]


def test_malformed_hand_over_messages_are_ignored(new_app):
    import struct

    app = new_app()
    first = app.start("--hidden")
    wait_for(app.last_page, timeout=60, what="the instance to be up")
    # Frames: kind, data length and activation-token length, then the data and the token.
    messages = [
        b"garbage",                                        # shorter than a header
        struct.pack("<III", 1543, 1 << 30, 0),             # a length far over the limit
        struct.pack("<III", 1543, 2, 1 << 20),             # a token far over the limit
        struct.pack("<III", 7, 3, 0) + b"a\0b",            # an unknown kind
        struct.pack("<III", 1543, 2, 0) + b"/w\0extra",    # more bytes than announced
        struct.pack("<III", 1543, 14, 0) + b"/w\0\xff\xfe\0--hidden",  # invalid UTF-8, still hidden
    ]
    for message in messages:
        with app.hand_over_socket() as s:
            s.sendall(message)
    assert app.window_state() == "unmapped"
    # Hand-overs are taken in turn: once a valid one has shown the window, every message before
    # it has been dealt with, and none of them showed it or stopped the instance.
    valid = b"/w\0/usr/bin/orvanta-studio"
    with app.hand_over_socket() as s:
        s.sendall(struct.pack("<III", 1543, len(valid), 0) + valid)
        assert s.recv(1) == b"\x01"
    wait_for(lambda: app.window_state() == "viewable", what="the window after a valid hand-over")
    assert first.poll() is None


def test_one_instance_per_profile_whatever_the_runtime_folder(new_app, tmp_path):
    app = new_app()
    first = app.start("--hidden")
    wait_for(app.last_page, timeout=60, what="the instance to be up")
    # A start from another session's environment (another runtime folder, or none) uses the
    # same profile, so it must find the running instance rather than start a second one.
    other = tmp_path / "other-runtime"
    other.mkdir(mode=0o700)
    for runtime in (str(other), ""):
        second = app.start(env={"XDG_RUNTIME_DIR": runtime})
        assert second.wait(timeout=15) == 0
    wait_for(lambda: app.window_state() == "viewable", what="the window after the hand-over")
    assert first.poll() is None
