"""The real Windows program under wine, through its real window and the stand-in WebView2
runtime (tests/windows/standin): what it serves, how it answers page commands per caller, where
links go, where downloads land, the sign-in completed by a second start, closing to the tray and
quitting, the window's place kept from one start to the next, and each start failure."""

import base64
import hashlib
import json
import re
import sys
import urllib.parse
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
from wine_harness import (APP_ORIGIN, LOADER, ORIGIN, PROGRAM, Profile, Program, WineSession,  # noqa: E402
                          close_folders, prefix_path, registry_values,
                          shown_folders, wait_for, windows_path)

ROOT = Path(__file__).resolve().parents[2]
FOREIGN = "https://127.0.0.1:8444"
TRAY_WINDOW = "orvanta-tray-icon"
TRAY_QUIT = 3  # the menu's ids count its items from 1: open, start at login, quit
SUBSCRIBED = ["WebResourceRequested", "WebMessageReceived", "NavigationStarting", "NewWindowRequested",
              "DownloadStarting"]
START_FAILURE = "failed to start Orvanta Studio: "


@pytest.fixture(scope="module")
def session():
    s = WineSession()
    yield s
    s.close()


@pytest.fixture
def profile(session):
    p = Profile()
    yield p
    p.close()


@pytest.fixture(scope="module")
def running(session):
    """One start, shown, for the page and link tables; quit through the tray in the end."""
    profile = Profile()
    profile.record_openers()
    program = Program(profile)
    program.ready()
    yield program
    program.close()
    profile.forget_openers()
    profile.close()


def response(program, uri):
    return program.await_call("response", where=lambda e: e["uri"] == uri)[0]


def body(program, entry):
    return (program.profile.dir / entry["body_file"]).read_bytes()


def quit_through_tray(program):
    program.command(do="menu", window_class=TRAY_WINDOW, item=TRAY_QUIT)
    return program.finish()


# --- start -------------------------------------------------------------------------------------

@pytest.mark.parametrize("args, visible", [([], True), (["--hidden"], False)], ids=["shown", "hidden"])
def test_start_serves_the_loader_from_memory_then_the_dashboard(profile, args, visible):
    program = Program(profile, args)
    try:
        first = program.ready()
        assert first == {"call": "navigation", "uri": LOADER, "cancelled": False}
        # Every handler is in place before the first navigation.
        names = [e["call"] for e in program.journal()]
        assert all(names.index("add_" + event) < names.index("WebView.Navigate") for event in SUBSCRIBED)

        page = response(program, LOADER)
        assert (page["status"], page["reason"]) == (200, "OK")
        assert page["headers"].startswith("Content-Type: text/html")
        assert body(program, page) == (ROOT / "loader" / "index.html").read_bytes()
        for path, status, content in [("/logo.png", 200, (ROOT / "loader" / "logo.png").read_bytes()),
                                      ("/missing.js", 404, b""), ("/", 404, b"")]:
            program.command(do="request", uri=APP_ORIGIN + path)
            served = response(program, APP_ORIGIN + path)
            assert (served["status"], body(program, served)) == (status, content), path

        # The loader goes on to the dashboard, which loads from the network.
        program.command(do="navigate", uri=ORIGIN + "/")
        assert program.calls("navigation")[-1] == {"call": "navigation", "uri": ORIGIN + "/", "cancelled": False}
        assert program.await_call("network-request", where=lambda e: e["uri"] == ORIGIN + "/")

        assert program.report()["visible"] is visible
        # A second start, as from the program's shortcut, brings the window up, hidden or not.
        assert program.start_again() == 0
        assert program.report()["visible"] is True
        assert quit_through_tray(program) == 0
    finally:
        program.close()
    names = [e["call"] for e in program.journal()]
    # Every subscription ends before the controller closes, and nothing the runtime handed
    # out outlives the program's hold on it.
    for event in SUBSCRIBED:
        assert "remove_" + event in names
        assert names.index("remove_" + event) < names.index("Controller.Close")
    assert program.calls("subscribers-at-close") == [{"call": "subscribers-at-close", "count": 0}]
    assert program.calls("released")[-1]["live"] == 0
    # The start registered the sign-in scheme for this very program.
    command = registry_values(r"HKCU\Software\Classes\orvantastudio\shell\open\command")
    assert command["(Default)"].startswith(f'"{windows_path(PROGRAM)}"')


# --- page commands per caller ------------------------------------------------------------------

def refused(command):
    return f"Command {command} not allowed by ACL"


# (name, the caller's document, from a frame, the message, the reply: None for none)
PAGE_COMMANDS = [
    ("own page asks its start", LOADER, False, '1\n{"cmd":"start_url","args":{}}',
     {"id": 1, "ok": True, "value": json.dumps(ORIGIN + "/")}),
    ("own page sets the badge", LOADER, False, '2\n{"cmd":"set_badge","args":{"count":3}}',
     {"id": 2, "ok": True, "value": "null"}),
    ("dashboard sets the badge", ORIGIN + "/v1/inbox", False, '3\n{"cmd":"set_badge","args":{"count":0}}',
     {"id": 3, "ok": True, "value": "null"}),
    ("dashboard may not ask the start", ORIGIN + "/", False, '4\n{"cmd":"start_url","args":{}}',
     {"id": 4, "ok": False, "error": refused("start_url")}),
    ("dashboard, bad arguments", ORIGIN + "/", False, '5\n{"cmd":"set_badge","args":{"count":-1}}',
     {"id": 5, "ok": False,
      "error": "invalid args `count` for command `set_badge`: invalid value: integer `-1`, expected u32"}),
    ("unknown command", ORIGIN + "/", False, '6\n{"cmd":"format_disk","args":{}}',
     {"id": 6, "ok": False, "error": refused("format_disk")}),
    ("foreign origin", FOREIGN + "/", False, '7\n{"cmd":"set_badge","args":{"count":1}}',
     {"id": 7, "ok": False, "error": refused("set_badge")}),
    ("a frame of the dashboard", ORIGIN + "/", True, '8\n{"cmd":"set_badge","args":{"count":1}}', None),
    ("no call number", ORIGIN + "/", False, '{"cmd":"set_badge","args":{"count":1}}', None),
]


@pytest.mark.parametrize("source, frame, text, reply", [row[1:] for row in PAGE_COMMANDS],
                         ids=[row[0] for row in PAGE_COMMANDS])
def test_page_commands_are_answered_per_caller(running, source, frame, text, reply):
    posted = running.page_message(source, text, frame)
    assert (json.loads(posted) if posted else None) == reply
    if reply:  # the exact text: compact, its keys in order
        assert posted == json.dumps(reply, separators=(",", ":"), ensure_ascii=False, sort_keys=True)


# --- links -------------------------------------------------------------------------------------

# (name, command, address, opened by the system's handler)
LINKS = [
    ("foreign link", "navigate", FOREIGN + "/?from=link", True),
    ("mail link", "navigate", "mailto:support@orvanta.example?subject=hello", True),
    ("phone link", "navigate", "tel:+966112345678", True),
    ("foreign pop-up", "new-window", FOREIGN + "/?from=window-open", True),
    ("dashboard page", "navigate", ORIGIN + "/v1/reports", False),
]


@pytest.mark.parametrize("kind, address, external", [row[1:] for row in LINKS], ids=[row[0] for row in LINKS])
def test_links_follow_the_rules(running, kind, address, external):
    opened_before = running.profile.opened()
    running.command(do=kind, uri=address, user=True)
    if kind == "navigate":
        entry = running.calls("navigation")[-1]
        assert entry == {"call": "navigation", "uri": address, "cancelled": external}
    else:
        entry = running.calls("new-window")[-1]
        assert (entry["uri"], entry["handled"], entry["popup_opened"]) == (address, True, False)
    requested = [e["uri"] for e in running.calls("network-request")]
    if external:
        # Cancelled before any request, and handed to the system once.
        assert address not in requested
        assert running.profile.await_opened(len(opened_before) + 1) == opened_before + [address]
    else:
        assert address in requested
        assert running.profile.opened() == opened_before


# --- downloads ---------------------------------------------------------------------------------

EXPORT_BYTES = 5
# (name, the name the runtime suggests, the cleaned name it is written under, how the download
# ends, files in Downloads before it, the file it leaves there: None for none)
DOWNLOADS = [
    ("plain name", "orders.csv", "orders.csv", "completed", [], "orders.csv"),
    ("forbidden characters", "a<b>:c|d?.csv", "a_b__c_d_.csv", "completed", [], "a_b__c_d_.csv"),
    ("a device's name", "CON.txt", "_CON.txt", "completed", [], "_CON.txt"),
    ("trailing dots and spaces", "notes.txt. . ", "notes.txt", "completed", [], "notes.txt"),
    ("taken names", "orders.csv", "orders.csv", "completed", ["orders.csv", "orders (1).csv"], "orders (2).csv"),
    ("interrupted", "orders.csv", "orders.csv", "interrupted", [], None),
]


@pytest.mark.parametrize("suggested, cleaned, ends, existing, kept", [row[1:] for row in DOWNLOADS],
                         ids=[row[0] for row in DOWNLOADS])
def test_downloads_land_in_downloads_under_a_clean_free_name(running, suggested, cleaned, ends, existing, kept):
    downloads = running.profile.downloads()
    for name in existing:
        (downloads / name).write_text("mine")
    before = shown_folders()
    uri = f"{ORIGIN}/download/{len(running.calls('download'))}"
    running.command(do="download", uri=uri, path=prefix_path(downloads / suggested))
    started = running.calls("download")[-1]
    # The program chose the destination: a folder of its own in Downloads while it is written.
    assert not started["cancelled"]
    staging, _, written = started["path"].rpartition("\\")
    assert (staging.rpartition("\\")[0], written) == (prefix_path(downloads), cleaned)
    running.command(do="download-end", uri=uri, state=ends, bytes=EXPORT_BYTES)
    # Its end was heard: the folder it was written in is gone either way.
    assert running.calls("raise-StateChanged")[-1] == {"call": "raise-StateChanged", "uri": uri, "subscribers": 1}
    assert sorted(p.name for p in downloads.iterdir()) == sorted(existing + ([kept] if kept else []))
    if kept:
        assert (downloads / kept).read_bytes() == b"x" * EXPORT_BYTES
        # Shown where it is: wine's explorer opens the file's folder.
        shown = wait_for(lambda: {pid: folder for pid, folder in shown_folders().items() if pid not in before},
                         timeout=20, what="the download's folder shown")
        close_folders(shown)
        assert list(shown.values()) == [prefix_path(downloads)]
    else:
        running.report()  # after whatever the end posted
        assert shown_folders().keys() <= before.keys()
    for name in existing:
        assert (downloads / name).read_text() == "mine"


# --- sign-in -----------------------------------------------------------------------------------

SIGN_IN_ADDRESS = re.compile(re.escape(ORIGIN) + r"/desktop/signin\?challenge=([A-Za-z0-9_-]{43})")
EXCHANGE = re.compile(re.escape(ORIGIN) + r"/api/auth/desktop/exchange\?code=([^&]*)&verifier=([A-Za-z0-9_-]{43})")


def s256(verifier):
    return base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()


def test_a_deep_link_start_completes_the_sign_in_in_the_first_window(running):
    # The dashboard's Google button: the window is kept on the dashboard, and the sign-in
    # address goes to the browser.
    opened_before = running.profile.opened()
    google = "https://accounts.google.com/o/oauth2/v2/auth?" + urllib.parse.urlencode(
        {"client_id": "orvanta", "redirect_uri": ORIGIN + "/api/auth/callback/google"})
    running.command(do="navigate", uri=google, user=True)
    assert running.calls("navigation")[-1] == {"call": "navigation", "uri": google, "cancelled": True}
    opened = running.profile.await_opened(len(opened_before) + 1)
    challenge = SIGN_IN_ADDRESS.fullmatch(opened[-1]).group(1)

    # The browser comes back through the program's scheme: the system starts it once more.
    navigations = len(running.calls("WebView.Navigate"))
    assert running.start_again("orvantastudio://auth?code=one%20time") == 0
    entry = running.await_call("WebView.Navigate", count=navigations + 1)[-1]
    code, verifier = EXCHANGE.fullmatch(entry["uri"]).groups()
    assert (code, s256(verifier)) == ("one+time", challenge)
    assert running.report()["visible"] is True

    # The same link once more has nothing pending to complete.
    assert running.start_again("orvantastudio://auth?code=one%20time") == 0
    running.report()
    assert len(running.calls("WebView.Navigate")) == navigations + 1


# --- the tray ----------------------------------------------------------------------------------

def test_closing_hides_to_the_tray_and_the_tray_quits(running):
    running.command(do="close")
    wait_for(lambda: not running.report()["visible"], what="the window to hide")
    assert running.proc.poll() is None
    assert quit_through_tray(running) == 0


# --- geometry ----------------------------------------------------------------------------------

SCREEN = (0, 0, 1920, 1080)  # the session's one monitor
GEOMETRY_FILE = ".window-state.json"
PLACE = (140, 90)


def saved_geometry(width, height, x, y, prev_x, prev_y, maximized):
    return {"width": width, "height": height, "x": x, "y": y, "prev_x": prev_x, "prev_y": prev_y,
            "maximized": maximized, "visible": True, "decorated": True, "fullscreen": False}


def on_screen(frame):
    return SCREEN[0] <= frame[0] < frame[2] <= SCREEN[2] and SCREEN[1] <= frame[1] < frame[3] <= SCREEN[3]


# Each row is one start of the same profile, which finds the file the row before saved (the
# first row a place on a monitor that is gone): (name, what the user does to the frame given
# the frame at the start, the record saved at exit given the record found and the frames at
# the start and after the user's doing).
GEOMETRY = [
    # The restore's own move is not the user's, so the place before it stays the recorded one.
    ("a place off any monitor comes onto the screen", lambda f: None,
     lambda r, f, a: saved_geometry(1000, 700, f[0], f[1], r["x"], r["y"], False)),
    ("moved", lambda f: {"frame": [PLACE[0], PLACE[1], PLACE[0] + f[2] - f[0], PLACE[1] + f[3] - f[1]]},
     lambda r, f, a: saved_geometry(1000, 700, *PLACE, f[0], f[1], False)),
    # Maximised, the place is the maximised frame's, and the one before it the place to go back to.
    ("maximised", lambda f: {"show": "maximize"},
     lambda r, f, a: saved_geometry(1000, 700, a[0], a[1], *PLACE, True)),
    # Wine with no window manager shows a window maximised from the start in its normal frame
    # (IsZoomed holds all the same): the place at exit is that frame's, whatever it is.
    ("maximised comes back maximised", lambda f: None,
     lambda r, f, a: saved_geometry(1000, 700, a[0], a[1], r["prev_x"], r["prev_y"], True)),
]


@pytest.fixture(scope="module")
def geometry_profile(session):
    profile = Profile()
    profile.data.mkdir(parents=True, exist_ok=True)
    (profile.data / GEOMETRY_FILE).write_text(
        json.dumps({"main": saved_geometry(1000, 700, -5000, -4000, -5000, -4000, False)}, indent=2))
    yield profile
    profile.close()


def restored(window, record):
    """The window at the start matches the record it found: maximised as recorded, else at the
    recorded place, or anywhere on the screen where that place is on no monitor."""
    if record["maximized"]:
        return window["maximized"]
    place = (record["x"], record["y"], record["x"] + record["width"], record["y"] + record["height"])
    if not on_screen(place):
        return not window["maximized"] and on_screen(window["frame"])
    return not window["maximized"] and tuple(window["frame"][:2]) == place[:2]


@pytest.mark.parametrize("act, saved", [row[1:] for row in GEOMETRY], ids=[row[0] for row in GEOMETRY])
def test_geometry_is_saved_at_exit_and_restored_at_the_next_start(geometry_profile, act, saved):
    found = json.loads((geometry_profile.data / GEOMETRY_FILE).read_text())["main"]
    program = Program(geometry_profile)
    try:
        program.ready()
        start = program.report()
        assert restored(start, found), (start, found)
        action = act(start["frame"])
        if action:
            program.command(do="place", **action)
        after = program.report()
        assert quit_through_tray(program) == 0
    finally:
        program.close()
    # The file is written whole, in its one layout, and nothing of the writing is left beside it.
    text = (geometry_profile.data / GEOMETRY_FILE).read_text()
    records = json.loads(text)
    assert list(records) == ["main"]
    assert records["main"] == saved(found, start["frame"], after["frame"]), json.dumps([found, start, after, text])
    assert text == json.dumps(records, indent=2)
    assert [f for f in geometry_profile.files() if "window-state" in f] == [GEOMETRY_FILE]


# --- start failures ----------------------------------------------------------------------------

RUNTIME_MISSING = "the Microsoft Edge WebView2 Runtime is not installed"
# (the step the stand-in fails, the start's error line after START_FAILURE); the system's text
# of an error is wine's.
START_FAILURES = [
    ("no-runtime", RUNTIME_MISSING),
    ("create-call", "creating the WebView2 environment failed (0x80070002: File not found)"),
    ("environment", "creating the WebView2 environment failed (0x80004005: Call failed)"),
    ("controller", "creating the web view failed (0x80004005: Call failed)"),
]
# A web view that fails once the window exists still takes the program's way out, which saves
# the window's place (and the first start's autostart mark) as after a session.
LATE_FAILURE = pytest.mark.xfail(strict=True, reason="a late web-view failure still runs the exit path")
_failed_starts = {}


def failed_start(session, fail):
    """Each failing start once for both tables below: (exit code, error output, files written)."""
    if fail not in _failed_starts:
        profile = Profile()
        program = Program(profile, fail=fail)
        try:
            code = program.finish()
        finally:
            program.close()
        _failed_starts[fail] = (code, program.output[1], profile.files())
        profile.close()
    return _failed_starts[fail]


@pytest.mark.parametrize("fail, error", START_FAILURES, ids=[row[0] for row in START_FAILURES])
def test_a_start_failure_exits_101_naming_it(session, fail, error):
    code, errors, _ = failed_start(session, fail)
    assert (code, errors) == (101, START_FAILURE + error + "\n")


@pytest.mark.parametrize("fail", [pytest.param(fail, marks=[] if fail == "no-runtime" else [LATE_FAILURE])
                                  for fail, _ in START_FAILURES], ids=[row[0] for row in START_FAILURES])
def test_a_start_failure_writes_no_state(session, fail):
    # Only the test build's own record of the start.
    assert failed_start(session, fail)[2] == ["test-starts.jsonl"]
