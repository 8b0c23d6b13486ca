"""The real Windows program under wine, through its real window and the stand-in WebView2
runtime (tests/windows/standin): what it serves, how it answers page commands per caller, where
links go, where downloads land, the pop-ups it adopts, the sign-in completed by a second start,
closing to the tray and quitting, the update question answered either way, the end of the
Windows session, the window's place kept from
one start to the next, the failed calls the log reports, recovery from an ended web process,
and each start failure."""

import base64
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import urllib.parse

import pytest

from harness import wait_for
from harness.product import ROOT
from harness.wine import (APP_ORIGIN, BUILD, LOADER, ORIGIN, PREFIX, PRODUCT, PROGRAM, RECORDER, Profile,
                          Program, WineSession, close_folders, prefix_path, registry_values,
                          shown_folders, wine, windows_path)

FOREIGN = f"https://127.0.0.1:{PRODUCT.dashboard_port + 1}"  # the demo dashboard's foreign origin
TRAY_WINDOW = "orvanta-tray-icon"
TRAY_QUIT = 3  # the menu's ids count its items from 1: open, start at login, quit
SUBSCRIBED = ["WebResourceRequested", "WebMessageReceived", "NavigationStarting", "NewWindowRequested",
              "ProcessFailed", "DownloadStarting"]
START_FAILURE = f"failed to start {PRODUCT.product_name}: "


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


def assert_closed_cleanly(program):
    """Every subscription of the last web view ended before its controller closed, each
    controller closed while its window still existed, and nothing the runtime handed out outlived
    the program's hold on it."""
    names = [e["call"] for e in program.journal()]
    last_close = len(names) - 1 - names[::-1].index("Controller.Close")
    for event in SUBSCRIBED:
        assert "remove_" + event in names[:last_close]
        assert "remove_" + event not in names[last_close:]
    closes = program.calls("Controller.Close")
    assert [c["parent_alive"] for c in closes] == [True] * len(closes)
    assert program.calls("subscribers-at-close")[-1] == {"call": "subscribers-at-close", "count": 0}
    assert program.calls("released")[-1]["live"] == 0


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
    assert_closed_cleanly(program)
    # The start registered the sign-in scheme for this very program.
    command = registry_values(f"HKCU\\{PRODUCT.scheme_key}\\shell\\open\\command")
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


# --- pop-ups ---------------------------------------------------------------------------------

# What a pop-up's web view has before it is handed back: the main window's handlers and its own
# close rules.
POPUP_SUBSCRIBED = SUBSCRIBED + ["WindowCloseRequested"]


def of_view(view):
    return lambda entry: entry.get("view") == view


def calls_of(program, name, view):
    return [e for e in program.calls(name) if e.get("view") == view]


def closed(program, view):
    """Waits until the pop-up's controller is closed and its web view gone from the stand-in."""
    program.await_call("Controller.Close", where=of_view(view))
    wait_for(lambda: not program.report(view)["web_view"], what=f"web view {view} to close")


# (name, address, window.open's features, where the frame's corner goes: None for centred on
# the opener; the client area's size is the features' or 900x700)
ADOPTED = [
    ("same-origin page", ORIGIN + "/reports/print", {}, None),
    ("a blob", "blob:" + ORIGIN + "/5f0c6a52-9d1e-4c1b-8a8e-2b6f3c1d7e90", {}, None),
    ("placed by its page", ORIGIN + "/help", {"left": 120, "top": 90, "width": 500, "height": 400}, (120, 90)),
]


@pytest.mark.parametrize("uri, features, corner", [row[1:] for row in ADOPTED], ids=[row[0] for row in ADOPTED])
def test_an_allowed_popup_is_adopted_under_its_deferral(running, uri, features, corner):
    start = len(running.journal())
    view = running.open_popup(uri, features)
    entries = running.journal()[start:]
    names = [e["call"] + ("@%s" % e["view"] if "view" in e else "") for e in entries]
    at = names.index
    # The request waits under its deferral while a second controller is made in the same
    # environment, every handler attached to the new web view, which is handed back before the
    # deferral completes; only then does the runtime navigate it.
    assert at("NewWindowRequestedEventArgs.GetDeferral") < at("Environment.CreateCoreWebView2Controller")
    for event in POPUP_SUBSCRIBED:
        assert at("Environment.CreateCoreWebView2Controller") < at(f"add_{event}@{view}") \
            < at("NewWindowRequestedEventArgs.put_NewWindow")
    assert at("NewWindowRequestedEventArgs.put_NewWindow") < at("Deferral.Complete") < at(f"navigation@{view}")
    handed = next(e for e in entries if e["call"] == "NewWindowRequestedEventArgs.put_NewWindow")
    assert (handed["new_view"], handed["ok"]) == (view, True)
    outcome = next(e for e in entries if e["call"] == "new-window")
    assert (outcome["handled"], outcome["popup_opened"]) == (True, False)
    # The bridge's script, not the main window's page script.
    scripts = [e for e in entries
               if e["call"] == "WebView.AddScriptToExecuteOnDocumentCreated" and e.get("view") == view]
    assert len(scripts) == 1
    # Its first navigation went through the link rules, and on.
    assert calls_of(running, "navigation", view)[0] == {"call": "navigation", "uri": uri, "cancelled": False,
                                                         "view": view}

    main = running.report()["frame"]
    frame = running.report(view)["frame"]
    assert running.report(view)["visible"] is True
    width, height = frame[2] - frame[0], frame[3] - frame[1]
    client = (features.get("width", 900), features.get("height", 700))
    assert client[0] < width < client[0] + 40 and client[1] < height < client[1] + 60  # plus the frame
    if corner:
        assert tuple(frame[:2]) == corner
    else:
        assert abs((frame[0] + frame[2]) - (main[0] + main[2])) <= 1
        assert abs((frame[1] + frame[3]) - (main[1] + main[3])) <= 1

    running.command(do="window-close", view=view)
    closed(running, view)


def test_a_popup_keeps_the_rules_and_its_own_caller(running):
    view = running.open_popup(ORIGIN + "/reports/print")
    # A page command from the pop-up is answered there, as a caller that is not the main window:
    # the dashboard's own page may set the badge, its pop-up may not.
    posted = running.page_message(ORIGIN + "/reports/print", '9\n{"cmd":"set_badge","args":{"count":1}}', view=view)
    assert json.loads(posted) == {"id": 9, "ok": False, "error": refused("set_badge")}

    # A foreign link in the pop-up goes to the system's handler and is cancelled before any request.
    opened_before = running.profile.opened()
    address = FOREIGN + "/?from=popup"
    running.command(do="navigate", uri=address, user=True, view=view)
    assert calls_of(running, "navigation", view)[-1] == {"call": "navigation", "uri": address, "cancelled": True,
                                                          "view": view}
    assert address not in [e["uri"] for e in running.calls("network-request")]
    assert running.profile.await_opened(len(opened_before) + 1) == opened_before + [address]

    # A download of the pop-up goes where the application says.
    running.command(do="download", uri=ORIGIN + "/files/popup.pdf", path="C:\\elsewhere\\popup.pdf", view=view)
    download = calls_of(running, "download", view)[-1]
    assert download["cancelled"] is False and download["path"].endswith("popup.pdf")
    assert "elsewhere" not in download["path"]
    # Ended unfinished, so that nothing is left in the Downloads folder the other tables use.
    running.command(do="download-end", uri=ORIGIN + "/files/popup.pdf", state="interrupted", view=view)
    assert calls_of(running, "raise-StateChanged", view)[-1]["subscribers"] == 1

    running.command(do="window-close", view=view)
    closed(running, view)


# (name, the command that ends the pop-up)
POPUP_ENDS = [
    ("its page closes it", {"do": "window-close"}),
    # Its page's own process: the browser process's end would take the main window's with it.
    ("its page's process ends", {"do": "process-failed", "kind": "render"}),
    ("the user closes its window", {"do": "close"}),
]


@pytest.mark.parametrize("end", [row[1] for row in POPUP_ENDS], ids=[row[0] for row in POPUP_ENDS])
def test_a_popup_closes_and_releases_its_objects(running, end):
    live_before = running.report()["live_objects"]
    view = running.open_popup(ORIGIN + "/reports/print")
    running.command(view=view, **end)
    closed(running, view)
    close = calls_of(running, "Controller.Close", view)[-1]
    # The web view goes while its window still stands, with every subscription removed first.
    assert close["parent_alive"] is True
    assert calls_of(running, "subscribers-at-close", view) == [{"call": "subscribers-at-close", "count": 0,
                                                                 "view": view}]
    wait_for(lambda: running.report()["live_objects"] == live_before, what="the pop-up's objects released")
    # The main window stays as it was.
    assert running.report()["web_view"] is True and running.proc.poll() is None


# (name, address, what the main window then does: the address it navigates to, or None)
REFUSED = [
    ("a dashboard page of the main window", ORIGIN + "/v1/inbox", ORIGIN + "/v1/inbox"),
    ("a foreign page", FOREIGN + "/?from=refused-popup", None),
]


@pytest.mark.parametrize("uri, main_goes_to", [row[1:] for row in REFUSED], ids=[row[0] for row in REFUSED])
def test_a_denied_popup_is_handled_without_a_window(running, uri, main_goes_to):
    start = len(running.journal())
    opened_before = running.profile.opened()
    running.command(do="new-window", uri=uri, user=True)
    if main_goes_to:
        running.await_call("WebView.Navigate", where=lambda e: e["uri"] == main_goes_to and "view" not in e)
    else:
        # Waited for: the opener's record of a later test must not meet this one's.
        assert running.profile.await_opened(len(opened_before) + 1) == opened_before + [uri]
    entries = running.journal()[start:]
    outcome = next(e for e in entries if e["call"] == "new-window")
    assert (outcome["handled"], outcome["popup_opened"], outcome["new_view"]) == (True, False, None)
    names = [e["call"] for e in entries]
    assert "NewWindowRequestedEventArgs.GetDeferral" not in names
    assert "Environment.CreateCoreWebView2Controller" not in names
    assert running.report()["open_views"] == 1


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
    assert running.start_again(f"{PRODUCT.url_scheme}://auth?code=one%20time") == 0
    entry = running.await_call("WebView.Navigate", count=navigations + 1)[-1]
    code, verifier = EXCHANGE.fullmatch(entry["uri"]).groups()
    assert (code, s256(verifier)) == ("one+time", challenge)
    assert running.report()["visible"] is True

    # The same link once more has nothing pending to complete.
    assert running.start_again(f"{PRODUCT.url_scheme}://auth?code=one%20time") == 0
    running.report()
    assert len(running.calls("WebView.Navigate")) == navigations + 1


# --- the tray ----------------------------------------------------------------------------------

def test_closing_hides_to_the_tray_and_the_tray_quits(running):
    running.command(do="close")
    wait_for(lambda: not running.report()["visible"], what="the window to hide")
    assert running.proc.poll() is None
    assert quit_through_tray(running) == 0


# --- the update question -----------------------------------------------------------------------

UPDATE_TITLE = f"تحديث {PRODUCT.product_name}"
RESTART_NOW, LATER = "إعادة التشغيل الآن", "لاحقاً"
UPDATE_ARGS = ["--hidden", "two words"]  # handed on to the program the installer starts again


def _listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), 1).close()
        return True
    except OSError:
        return False


def on_drive_c(path):
    """Where a path of the programs under wine on drive C: is on the host."""
    assert path[:3].upper() == "C:\\", path
    return PREFIX / "drive_c" / path[3:].replace("\\", "/")


@pytest.fixture
def newer_version_offered(profile):
    """The demo dashboard where the program looks for updates (its compiled-in address: this
    test's network namespace has the port to itself), with the build's own certificate, which the
    program trusts, and signing with the build's update key; it offers a newer version whose
    Windows installer is the recorder, so that starting it writes its command line down.
    Function-scoped: no other start of the program may meet the offer. Yields the program's
    folder in wine's Local AppData, below which the installer it starts is downloaded."""
    local = wine("cmd", "/c", "echo %LOCALAPPDATA%").strip() + "\\" + PRODUCT.identifier
    port = int(ORIGIN.rsplit(":", 1)[1])
    env = dict(os.environ, ORVANTA_UPDATE_KEY_DIR=str(BUILD / "update-key"),
               ORVANTA_DEMO_WINDOWS_PACKAGE=str(RECORDER))
    server = subprocess.Popen([sys.executable, str(ROOT / "dashboard" / "server.py"), "--port", str(port),
                               "--cert", str(BUILD / "dashboard-cert" / "cert.pem"),
                               "--key", str(BUILD / "dashboard-cert" / "key.pem"), "--announce-update"],
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              text=True)
    try:
        wait_for(lambda: server.poll() is not None or _listening(port), what=f"the dashboard on port {port}")
        assert server.poll() is None, server.communicate()[1]
        yield local
    finally:
        server.terminate()
        server.communicate(timeout=10)
        # Whatever the installer was started from: a folder of the update's own.
        for folder in (on_drive_c(local) / "updates").glob("update-*"):
            shutil.rmtree(folder, ignore_errors=True)


def answer_update_question(program, button):
    """Clicks a button of the update question once the program asks it (its first check comes
    some seconds after the start)."""
    def clicked():
        program.command(do="answer", title=UPDATE_TITLE, button=button)
        return program.calls("answer")[-1]["clicked"]
    wait_for(clicked, timeout=60, what="the update question")


# (name, the button clicked, whether the installer is started and the program ends)
UPDATE_ANSWERS = [
    ("accepted", RESTART_NOW, True),
    ("declined", LATER, False),
]


@pytest.mark.parametrize("button, installs", [row[1:] for row in UPDATE_ANSWERS],
                         ids=[row[0] for row in UPDATE_ANSWERS])
def test_the_update_question_starts_the_verified_installer_only_when_accepted(profile, newer_version_offered,
                                                                             button, installs):
    record = profile.opened_dir / "next.txt"  # where the recorder writes its command line
    program = Program(profile, UPDATE_ARGS)
    try:
        program.ready()
        answer_update_question(program, button)
        if installs:
            # The program ends on its own once the installer is on its way.
            assert program.finish() == 0
            wait_for(record.exists, what="the installer to be started")
        else:
            wait_for(lambda: re.search(r"update: version \S+ declined", profile.log()),
                     what="the declined answer in the log")
            assert program.proc.poll() is None
            assert quit_through_tray(program) == 0
    finally:
        program.close()
    if not installs:
        # Nothing was started: the installer's record would have come before the program ended.
        assert not record.exists()
        return
    command_line, installer, folder = record.read_text(encoding="utf-16-le").split("\n")
    # Exactly the downloaded, verified package, started from the folder it was downloaded to
    # below the program's local data folder, as an update that starts the program again with the
    # same arguments.
    parameters = '/P /UPDATE /R /ARGS "--hidden" "two words"'
    assert command_line.endswith(" " + parameters), command_line
    assert re.fullmatch(re.escape(newer_version_offered) + r"\\updates\\update-[0-9a-f]{16}"
                        r"\\orvanta-studio-update\.exe", installer, re.IGNORECASE), installer
    assert folder == installer.rpartition("\\")[0]
    assert on_drive_c(installer).read_bytes() == RECORDER.read_bytes()


# --- the end of the Windows session -----------------------------------------------------------

ENDED_WITH_SESSION = 77  # the stand-in's exit status for a process it ends as Windows may
MOVED_TO = (64, 48)


# (name, whether the system ends the process as soon as WM_ENDSESSION returns, the exit status)
SESSION_ENDS = [
    ("the program ends itself", False, 0),
    ("the system ends the program", True, ENDED_WITH_SESSION),
]


@pytest.mark.parametrize("end_process, status", [row[1:] for row in SESSION_ENDS], ids=[row[0] for row in SESSION_ENDS])
def test_the_end_of_the_session_saves_the_place_and_the_page(profile, end_process, status):
    page = ORIGIN + "/reports/weekly"  # a page worth opening again at the next start
    program = Program(profile)
    try:
        program.ready()
        remembered = program.page_message(page, '1\n{"cmd":"remember_page","args":{"url":"%s"}}' % page)
        assert json.loads(remembered) == {"id": 1, "ok": True, "value": "null"}
        notified = len(program.calls("Controller.NotifyParentWindowPositionChanged"))
        program.command(do="move", x=MOVED_TO[0], y=MOVED_TO[1])
        assert program.calls("move")[-1]["moved"] is True
        # The web view hears of every move of its window.
        assert len(program.calls("Controller.NotifyParentWindowPositionChanged")) > notified
        frame = program.report()["frame"]
        assert tuple(frame[:2]) == MOVED_TO

        program.send(do="session-end", end_process=end_process)
        # Every window of the program agreed to end the session.
        assert program.await_call("session-end")[0]["ending"] is True
        assert program.finish() == status
    finally:
        program.close()
    # Saved while WM_ENDSESSION was handled: a process ended right after lost nothing.
    saved = json.loads((profile.data / ".window-state.json").read_text(encoding="utf-8"))["main"]
    assert (saved["x"], saved["y"]) == MOVED_TO
    assert (profile.data / "last-page.txt").read_text(encoding="utf-8").strip() == page


# --- ignored results reach the log -----------------------------------------------------------

# (the call the stand-in fails, the command that makes the program call it after its start,
# the line the log then holds)
FAILED_CALLS = [
    ("put-bounds", None,
     "failure web-view: fitting the web view to its window: web-view: "
     "ICoreWebView2Controller::put_Bounds failed (0x80004005: Call failed)"),
    ("put-is-visible", None,
     "failure web-view: showing the web view: web-view: "
     "ICoreWebView2Controller::put_IsVisible failed (0x80004005: Call failed)"),
    ("put-response", None,
     f"failure web-view: serving {LOADER}: web-view: "
     "ICoreWebView2WebResourceRequestedEventArgs::put_Response failed (0x80004005: Call failed)"),
    ("post-web-message", dict(do="message", source=ORIGIN + "/", text='7\n{"cmd":"set_badge","args":{"count":1}}'),
     "failure web-view: answering page command 7: web-view: "
     "ICoreWebView2::PostWebMessageAsJson failed (0x80004005: Call failed)"),
    ("put-result-file-path", dict(do="download", uri=ORIGIN + "/files/report.pdf", path="C:\\report.pdf"),
     "failure downloads: setting the download's destination: web-view: "
     "ICoreWebView2DownloadStartingEventArgs::put_ResultFilePath failed (0x80004005: Call failed)"),
]


class TestFailedCallsReachTheLog:
    """One start in which every call of FAILED_CALLS fails; it ends with the class, since a
    start while it runs would only hand over to it."""

    @pytest.fixture(scope="class")
    def failing(self, session):
        profile = Profile()
        program = Program(profile, fail=",".join(row[0] for row in FAILED_CALLS))
        program.ready()
        yield program
        quit_through_tray(program)
        program.close()
        profile.close()

    @pytest.mark.parametrize("command, line", [row[1:] for row in FAILED_CALLS], ids=[row[0] for row in FAILED_CALLS])
    def test_a_failed_call_reaches_the_log(self, failing, command, line):
        if command:
            failing.command(**command)
        wait_for(lambda: line in failing.profile.log(), what=f"the log line: {line}")
        # A lost reply is named by its call, never by what it carried; a refused destination
        # cancels the download.
        assert "set_badge" not in failing.profile.log()
        if command and command["do"] == "download":
            assert failing.calls("download")[-1]["cancelled"] is True


def test_a_window_closed_while_quitting_closes_its_web_view_first(profile):
    # The close comes before the quit is carried out: the window itself is destroyed, not the
    # program's objects at its end, and the web view goes while its window is still there.
    program = Program(profile)
    try:
        program.ready()
        program.command(do="at-once", commands=[{"do": "menu", "window_class": TRAY_WINDOW, "item": TRAY_QUIT},
                                                {"do": "close"}])
        assert program.finish() == 0
    finally:
        program.close()
    assert len(program.calls("Controller.Close")) == 1
    assert_closed_cleanly(program)


# --- recovery ----------------------------------------------------------------------------------

def fail_process(program, kind):
    """Ends one of the web view's processes; the journal's length before it."""
    before = len(program.journal())
    program.command(do="process-failed", kind=kind)
    return before


def navigations_since(program, before):
    return [e["uri"] for e in program.journal()[before:] if e["call"] == "navigation"]


def await_navigation_since(program, before):
    return wait_for(lambda: navigations_since(program, before), what="a navigation after the failure")[0]


def page_command_answered(program):
    reply = program.page_message(ORIGIN + "/", '9\n{"cmd":"set_badge","args":{"count":2}}')
    return json.loads(reply) == {"id": 9, "ok": True, "value": "null"}


# (the process that ends, whether the page loads again, whether in a new web view)
PROCESS_FAILURES = [
    ("render", True, False),
    ("render-unresponsive", True, False),
    ("browser", True, True),
    ("frame-render", False, False),  # a frame's own process: the top document runs on
    ("gpu", False, False),
]


@pytest.mark.parametrize("kind, reloads, renewed", PROCESS_FAILURES,
                         ids=[row[0] for row in PROCESS_FAILURES])
def test_an_ended_web_process_brings_the_page_back_through_the_loader(profile, kind, reloads, renewed):
    program = Program(profile)
    try:
        program.ready()
        program.command(do="navigate", uri=ORIGIN + "/")
        before = fail_process(program, kind)
        if reloads:
            assert await_navigation_since(program, before) == LOADER
        else:
            program.report()  # runs only once the program has handled what the failure posted
            assert navigations_since(program, before) == []
        since = program.journal()[before:]
        names = [e["call"] for e in since]
        if renewed:
            # The dead web view was closed, then a new environment and controller got the same
            # scripts and handlers before the page loaded in it.
            assert [c["browser_gone"] for c in program.calls("Controller.Close")] == [True]
            assert names.count("CreateCoreWebView2EnvironmentWithOptions") == 1
            assert names.count("WebView.AddScriptToExecuteOnDocumentCreated") == 2
            for event in SUBSCRIBED:
                assert names.index("add_" + event) < names.index("WebView.Navigate")
        else:
            assert "CreateCoreWebView2EnvironmentWithOptions" not in names
            assert "Controller.Close" not in names
        assert page_command_answered(program)
        assert quit_through_tray(program) == 0
    finally:
        program.close()
    assert_closed_cleanly(program)


def test_failures_in_a_row_hold_the_offline_state_until_a_person_retries(profile):
    program = Program(profile)
    try:
        program.ready()
        program.command(do="navigate", uri=ORIGIN + "/")
        # The third within a minute shows the loader offline, whatever process ended, and a
        # failure there shows it again; a person's retry starts the count anew.
        crashed = LOADER + "#crashed"
        for kind, shown in [("render", LOADER), ("browser", LOADER), ("render", crashed),
                            ("render-unresponsive", crashed), ("retry", None), ("render", LOADER)]:
            if kind == "retry":  # the offline page's retry button, pressed
                reply = program.page_message(
                    LOADER, '9\n{"cmd":"start_url","args":{"by_person":true}}')
                assert json.loads(reply) == {"id": 9, "ok": True, "value": json.dumps(ORIGIN + "/")}
                continue
            before = fail_process(program, kind)
            assert await_navigation_since(program, before) == shown, kind
            # Served from memory, the fragment never requested.
            served = wait_for(lambda: [e for e in program.journal()[before:]
                                       if e["call"] == "response" and e["uri"] == LOADER],
                              what="the loader served")[0]
            assert served["status"] == 200
        assert page_command_answered(program)
        assert quit_through_tray(program) == 0
    finally:
        program.close()


# --- a pop-up at exit (after the shared start has quit: a second instance would hand over) ---

def test_a_popup_open_at_exit_is_released_with_the_program(profile):
    program = Program(profile)
    try:
        program.ready()
        view = program.open_popup(ORIGIN + "/reports/print")
        assert quit_through_tray(program) == 0
    finally:
        program.close()
    # Every subscription of both web views ends before its controller closes, and nothing the
    # runtime handed out outlives the program.
    names = [e["call"] + ("@%s" % e["view"] if "view" in e else "") for e in program.journal()]
    for event in SUBSCRIBED:
        assert names.index("remove_" + event) < names.index("Controller.Close")
    for event in POPUP_SUBSCRIBED:
        assert names.index(f"remove_{event}@{view}") < names.index(f"Controller.Close@{view}")
    assert [e["count"] for e in program.calls("subscribers-at-close")] == [0, 0]
    assert program.calls("released")[-1]["live"] == 0


def test_a_popup_whose_web_view_fails_ends_its_request_without_a_window(profile):
    program = Program(profile, fail="popup-controller")
    try:
        program.ready()
        program.command(do="new-window", uri=ORIGIN + "/reports/print", user=True)
        outcome = program.await_call("new-window")[0]
        # Refused under the deferral it took: handled, no web view, no window of the runtime's.
        assert (outcome["handled"], outcome["popup_opened"], outcome["new_view"]) == (True, False, None)
        assert [e["again"] for e in program.calls("Deferral.Complete")] == [False]
        assert program.calls("NewWindowRequestedEventArgs.put_NewWindow") == []
        # The program goes on with its main window.
        assert program.report()["web_view"] is True and program.proc.poll() is None
        assert quit_through_tray(program) == 0
    finally:
        program.close()
    assert program.calls("released")[-1]["live"] == 0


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


@pytest.mark.parametrize("fail", [row[0] for row in START_FAILURES], ids=[row[0] for row in START_FAILURES])
def test_a_start_failure_writes_no_state(session, fail):
    # Only the test build's own record of the start: a web view that fails once the window
    # exists fails the start all the same, and the first start's switches are taken back.
    assert failed_start(session, fail)[2] == ["test-starts.jsonl"]
