"""Tray life and attention for real: the tray item and its menu as a panel sees them, start
with the session, quit, close-to-tray with its one hint, desktop notices only while the user
is elsewhere, and the unread count on the tray icon, its tooltip and the dock."""

import json
import urllib.parse
import urllib.request

import pytest
from gi.repository import GLib

from harness import wait_for
from harness.desktop import (Desktop, WindowManager, XembedTray, load_png, pixel,
                             status_icon_window)
from harness.linux import IDENTIFIER, ORIGIN, PRODUCT, tls_context

NAME = PRODUCT.product_name
OPEN = f"فتح {NAME}"
AUTOSTART = "التشغيل عند تسجيل الدخول"
QUIT = "إنهاء"
HINT_TITLE = f"\u200f{NAME} يعمل في الخلفية"
HINT_BODY = "ستصلك الإشعارات حتى بعد إغلاق النافذة. افتح التطبيق من أيقونته بجانب الساعة."
WHITE = (255, 255, 255, 255)


@pytest.fixture
def desktop(session):
    d = Desktop(session.bus.address)
    yield d
    d.close()


@pytest.fixture
def wm(session):
    w = WindowManager(session.display.name)
    yield w
    w.shutdown()


def push(event):
    query = urllib.parse.urlencode({"e": json.dumps(event, ensure_ascii=False)})
    urllib.request.urlopen(f"{ORIGIN}/__attention/push?{query}", context=tls_context(),
                           timeout=10).read()


def start_on_attention_page(app, *args):
    """Starts the app on the page that raises notices and counts when the test asks."""
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/__attention")
    proc = app.start(*args)
    wait_for(lambda: app.last_page() == ORIGIN + "/__attention", timeout=60,
             what="the attention page to load")
    return proc


def settle_with_count(desktop, count):
    """Sends the count `count` and waits for the dock to hear it. Page commands run in order, so
    everything pushed before it has been handled by then."""
    push({"badge": count})
    wait_for(lambda: any(p["count"] == count for _, p in desktop.dock.pump()), timeout=20,
             what=f"the launcher count {count}")


def autostart_entry(app):
    return app.profile.config_home / "autostart" / f"{IDENTIFIER}.desktop"


def check_state(desktop, item):
    entry = next(e for e in desktop.tray.menu(item) if e.get("label") == AUTOSTART)
    return entry["toggle-state"]


def test_tray_menu_start_with_session_and_quit(new_app, desktop):
    app = new_app()
    proc = app.start()
    item = desktop.item()

    props = desktop.tray.properties(item)
    assert props["Id"] == f"{IDENTIFIER}-main"
    assert props["Title"] == NAME
    assert props["Status"] == "Active"
    assert props["Category"] == "ApplicationStatus"
    width, height, _ = load_png(desktop.tray.icon_file(item))
    assert (width, height) == (32, 32)

    menu = desktop.tray.menu(item)
    assert [(e.get("type", "standard"), e.get("label")) for e in menu] == [
        ("standard", OPEN), ("standard", AUTOSTART), ("separator", None), ("standard", QUIT)]
    assert menu[1]["toggle-type"] == "checkmark"
    # The panel lays the Arabic menu out right to left, whatever the locale (LANG=C here).
    name, menu_path = item.split("/", 1)[0], props["Menu"]
    direction, = desktop.tray._call(name, menu_path, "org.freedesktop.DBus.Properties", "Get",
                                    GLib.Variant("(ss)", ("com.canonical.dbusmenu", "TextDirection")),
                                    "(v)")
    assert direction == "rtl"

    # The very first start switched starting with the session on, once.
    assert (app.profile.data_dir / "autostart-set").read_text() == "1"
    entry = autostart_entry(app).read_text()
    assert f'\nExec="{app.procs[0].args[0]}" --hidden\n' in entry
    assert check_state(desktop, item) == 1

    desktop.tray.click(item, AUTOSTART)
    wait_for(lambda: not autostart_entry(app).exists() and check_state(desktop, item) == 0,
             what="start with the session to switch off")
    desktop.tray.click(item, AUTOSTART)
    wait_for(lambda: autostart_entry(app).exists() and check_state(desktop, item) == 1,
             what="start with the session to switch on")

    desktop.tray.click(item, QUIT, ends_app=True)
    assert proc.wait(timeout=15) == 0
    assert desktop.server.notifications() == []
    assert not (app.profile.data_dir / "tray-hint").exists()


def test_close_hides_with_one_hint_and_the_tray_brings_it_back(new_app, desktop, wm):
    app = new_app()
    proc = app.start()
    item = desktop.item()
    wait_for(lambda: app.window_state() == "viewable", what="the window")

    wm.close(wm.main_window())
    wait_for(lambda: app.window_state() == "unmapped", what="the window to hide")
    hint = wait_for(desktop.server.notifications, what="the tray hint")
    assert [(n["summary"], n["body"]) for n in hint] == [(HINT_TITLE, HINT_BODY)]
    assert hint[0]["app_name"] == NAME
    assert hint[0]["hints"]["desktop-entry"] == IDENTIFIER
    assert (app.profile.data_dir / "tray-hint").read_text() == "1"

    # A click on the icon brings the window back; the next close shows no second hint.
    desktop.tray.activate(item, "SecondaryActivate")
    wait_for(lambda: app.window_state() == "viewable", what="the window to come back")
    wm.close(wm.main_window())
    wait_for(lambda: app.window_state() == "unmapped", what="the window to hide again")

    desktop.tray.click(item, OPEN)
    wait_for(lambda: app.window_state() == "viewable", what="the window to open from the menu")
    assert proc.poll() is None

    # Nor in a later run: the marker remembers it.
    app.stop()
    app.procs.clear()
    app.start()
    wait_for(lambda: app.window_state() == "viewable", what="the window after a restart")
    wm.close(wm.main_window())
    wait_for(lambda: app.window_state() == "unmapped", what="the window to hide after a restart")
    assert len(desktop.server.notifications()) == 1


def test_notices_only_while_the_user_is_elsewhere(new_app, desktop, wm):
    app = new_app()
    start_on_attention_page(app)
    window = wait_for(lambda: wm.main_window(), what="the window")

    # Elsewhere: shown, cut to 120 letters (not bytes), markup shown as text; and the window
    # asks for attention.
    wm.focus_desktop()
    title = "إ" * 130
    push({"notice": {"title": title, "body": "<b>جديد</b> & أكثر"}})
    push({"notice": {"title": "بلا نص", "body": " \n\t "}})
    settle_with_count(desktop, 1)
    shown = wait_for(lambda: len(desktop.server.notifications()) == 2 and
                     desktop.server.notifications(), what="two notifications")
    assert (shown[0]["summary"], shown[0]["body"]) == ("إ" * 120, "&lt;b&gt;جديد&lt;/b&gt; &amp; أكثر")
    assert (shown[1]["summary"], shown[1]["body"]) == ("بلا نص", "")
    assert shown[0]["actions"] == []
    assert wm.urgent(window)

    # Looking at the window (focus clears the attention request): nothing is shown.
    wm.focus(window)
    wait_for(lambda: not wm.urgent(window), what="the focus to reach the window")
    push({"notice": {"title": "لن يظهر"}})
    settle_with_count(desktop, 2)
    assert len(desktop.server.notifications()) == 2
    assert not wm.urgent(window)

    # Closed to the tray: shown (after the one-time hint).
    wm.close(window)
    wait_for(lambda: app.window_state() == "unmapped", what="the window to hide")
    push({"notice": {"title": "في الخلفية", "body": "نص"}})
    settle_with_count(desktop, 3)
    shown = wait_for(lambda: len(desktop.server.notifications()) == 4 and
                     desktop.server.notifications(), what="the hint and the notice")
    assert [n["summary"] for n in shown[2:]] == [HINT_TITLE, "في الخلفية"]


def test_count_on_tray_icon_tooltip_and_dock(new_app, desktop):
    app = new_app()
    start_on_attention_page(app)
    item = desktop.item()
    plain_name = desktop.tray.properties(item)["IconName"]
    plain = load_png(desktop.tray.icon_file(item))

    def tray_shows(title):
        props = desktop.tray.properties(item)
        return props["Title"] == title and props["IconName"]

    settle_with_count(desktop, 5)
    name_5 = wait_for(lambda: tray_shows(f"{NAME} · 5"), what="the tooltip for 5")
    icon = load_png(desktop.tray.icon_file(item))
    assert pixel(icon, 18, 16) == WHITE            # top-left of the "5" on the 32 px icon
    assert pixel(icon, 0, 0) == pixel(plain, 0, 0)  # outside the disc: the plain icon

    settle_with_count(desktop, 12)
    name_12 = wait_for(lambda: tray_shows(f"{NAME} · 12"), what="the tooltip for 12")
    icon = load_png(desktop.tray.icon_file(item))
    assert pixel(icon, 14, 16) == WHITE   # the "9" of "9+"
    assert pixel(icon, 22, 16) != WHITE   # the plus has an empty top row

    settle_with_count(desktop, 0)
    name_0 = wait_for(lambda: tray_shows(NAME), what="the plain tooltip")
    assert load_png(desktop.tray.icon_file(item)) == plain
    # Every change is a new icon name, so hosts that cache icons by name show it; old files go.
    assert len({plain_name, name_5, name_12, name_0}) == 4
    assert len(list(desktop.tray.icon_file(item).parent.iterdir())) <= 2

    updates = [(uri, p["count"], p["count-visible"]) for uri, p in desktop.dock.pump()]
    assert updates == [(f"application://{IDENTIFIER}.desktop", 5, True),
                       (f"application://{IDENTIFIER}.desktop", 12, True),
                       (f"application://{IDENTIFIER}.desktop", 0, False)]


def test_without_tray_or_notification_server_the_app_runs_quietly(new_app, session, wm):
    desktop = Desktop(session.bus.address, with_tray=False, with_notifications=False)
    try:
        app = new_app()
        proc = start_on_attention_page(app)
        push({"notice": {"title": "لا خادم إشعارات"}})
        settle_with_count(desktop, 7)
        # With no tray to come back from, closing the window quits, as on any quit.
        wm.close(wait_for(lambda: wm.main_window(), what="the window"))
        assert proc.wait(timeout=20) == 0
        assert not (app.profile.data_dir / "tray-hint").exists()
        log = app.log_tail(20000)
        for word in ("WARNING", "CRITICAL", "appindicator", "Notifications"):
            assert word not in log, log
    finally:
        desktop.close()


@pytest.mark.parametrize("tray_first", [True, False], ids=["tray-running", "tray-starts-later"])
def test_without_a_statusnotifier_host_an_xembed_tray_gets_the_icon(new_app, session, wm,
                                                                     tray_first):
    """Where no StatusNotifier host runs, an XEmbed tray gets the icon: one already running,
    and one that starts after the app, as a panel may at login. Then closing the window hides
    it, as with any tray."""
    desktop = Desktop(session.bus.address, with_tray=False)
    tray = XembedTray(session.display.name) if tray_first else None
    try:
        app = new_app()
        proc = app.start()
        wait_for(lambda: app.window_state() == "viewable", what="the window")
        if not tray_first:
            # The app has decided on its tray long before the dashboard reports itself.
            wait_for(lambda: app.last_page() is not None, timeout=60, what="the dashboard")
            assert status_icon_window(session.display.name) is None, "an icon no tray can take"
            tray = XembedTray(session.display.name)
        docked = wait_for(tray.dock_requests, timeout=20, what="the icon to ask to be docked")
        # GTK may remake the icon's window once it has read the tray's settings; the last
        # request is from the window that stands.
        assert docked[-1] == status_icon_window(session.display.name)

        wm.close(wm.main_window())
        wait_for(lambda: app.window_state() == "unmapped", what="the window to hide")
        assert proc.poll() is None
    finally:
        if tray:
            tray.close()
        desktop.close()


def test_two_profiles_at_once_keep_their_own_tray_icons(new_app, desktop):
    """One user, two profiles running side by side under one runtime folder: each instance
    clears the icons a killed run of its own profile left, never the other one's live icon."""
    first = new_app()
    first.start()
    wait_for(first.last_page, timeout=60, what="the first profile's dashboard")
    item = desktop.item()
    icon = desktop.tray.icon_file(item)
    assert icon.exists()

    second = new_app()
    second.start(env={"XDG_RUNTIME_DIR": str(first.profile.runtime)})
    items = wait_for(lambda: len(desktop.tray.items()) == 2 and desktop.tray.items(), timeout=60,
                     what="the second profile's tray item")
    other = next(i for i in items if i != item)
    assert desktop.tray.icon_file(item).exists(), "the second profile removed the first one's icon"
    assert desktop.tray.icon_file(other).exists()

