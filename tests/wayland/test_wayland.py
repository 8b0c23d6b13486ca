"""The Linux shell on Wayland, where most Linux desktops now run: sway on its headless backend
stands in for their compositors. The spine, the tray, a second start that comes forward
through the launcher's activation token and completes the sign-in, and the window's state as
far as Wayland lets a window keep it (its size and full screen; its place is the
compositor's)."""

import json
import select
import signal
import subprocess
import urllib.parse

import pytest

from harness import wait_for
from harness.desktop import Desktop
from harness.linux import DASHBOARD_PORT, IDENTIFIER, ORIGIN, PRODUCT
from harness.signin import USER, play_browser, signed_in_pages

ACCOUNTS = f"https://127.0.0.1:{DASHBOARD_PORT + 2}"  # the demo dashboard's accounts stand-in
# What the dashboard's Google button links to.
GOOGLE = (f"{ACCOUNTS}/o/oauth2/v2/auth?client_id=orvanta-demo&response_type=code"
          "&redirect_uri=" + urllib.parse.quote(ORIGIN + "/api/auth/callback/google", safe=""))


@pytest.fixture(scope="module")
def tray(session):
    """A panel's tray on the session's bus, so closing the window hides it."""
    desktop = Desktop(session.bus.address, with_notifications=False)
    yield desktop
    desktop.close()


def painted(dashboard, since=0):
    return any(p.startswith("/__painted") for p in dashboard.requests()[since:])


def end(proc, how=signal.SIGTERM):
    """Ends the app as the desktop session does; it saves its state on the way out."""
    proc.send_signal(how)
    assert proc.wait(timeout=20) == 0


def saved(app):
    return json.loads((app.profile.data_dir / ".window-state.json").read_text())["main"]


def test_the_dashboard_in_a_window_the_desktop_knows_by_the_identifier(new_app, dashboard, tmp_path):
    before = len(dashboard.requests())
    app = new_app()
    proc = app.start()
    assert wait_for(app.last_page, timeout=60, what="remember_page") == ORIGIN + "/"
    view = wait_for(app.view, timeout=20, what="the window")
    # Docks and launchers find the window's entry by its app_id: the entry's file name.
    assert view["app_id"] == IDENTIFIER
    assert view["name"] == PRODUCT.product_name
    wait_for(lambda: painted(dashboard, before), timeout=30, what="the dashboard's first paint")
    app.sway.screenshot(tmp_path / "dashboard.png")
    assert proc.poll() is None


def test_hidden_start_close_to_tray_and_the_tray_brings_it_back(new_app, tray):
    app = new_app()
    proc = app.start("--hidden")
    wait_for(app.last_page, timeout=60, what="the hidden instance to reach the dashboard")
    item = tray.item()
    assert app.view() is None

    tray.tray.activate(item, "SecondaryActivate")
    wait_for(app.view, timeout=20, what="the window to show from the tray")

    # The compositor's close (the title bar's button): hidden, still running.
    app.sway.command(f"[pid={proc.pid}]", "kill")
    app.wait_gone()
    assert proc.poll() is None

    tray.tray.activate(item, "SecondaryActivate")
    wait_for(app.view, timeout=20, what="the window to come back")
    assert proc.poll() is None


class FocusHolder:
    """Another program's window with the keyboard focus, and the launcher that hands out
    activation tokens."""

    def __init__(self, app):
        self.proc = app.run_as_user(
            ["/usr/bin/python3", str(app.session.programs / "focus_holder.py")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self._answer() == "ready"

    def _answer(self, timeout=20):
        ready, _, _ = select.select([self.proc.stdout], [], [], timeout)
        assert ready, "the other window's program does not answer"
        return self.proc.stdout.readline().strip()

    def ask(self, request):
        self.proc.stdin.write(request + "\n")
        self.proc.stdin.flush()
        return self._answer()

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


class Keyboard:
    """A keyboard of the person's seat: wtype typing what it reads, for as long as it runs.

    The headless seat has no keyboard of its own. A keyboard that appears gives each client the
    seat's keyboard anew, and a key that arrives before a client has bound it reaches no one, so
    a one-shot wtype's key is lost now and then; this one stays until closed."""

    def __init__(self, app):
        self.proc = app.run_as_user(["wtype", "-"], stdin=subprocess.PIPE, text=True)

    def type(self, text):
        self.proc.stdin.write(text)
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        assert self.proc.wait(timeout=20) == 0


def focused_pid(sway):
    return next((v["pid"] for v in sway.views() if v.get("focused")), None)


def test_a_second_start_comes_forward_with_its_token_and_completes_the_sign_in(new_app, dashboard):
    dashboard.reset()
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    # The window goes to Google's sign-in, as the dashboard's button sends it: the app keeps it
    # out of the window and hands the desktop sign-in to the browser.
    app.last_page_file.write_text(ORIGIN + "/__redirect?to=" + urllib.parse.quote(GOOGLE, safe=""))
    first = app.start()
    opened = wait_for(app.profile.opened, timeout=60, what="the sign-in address in the browser")
    assert len(opened) == 1 and opened[0].startswith(ORIGIN + "/desktop/signin?challenge="), opened
    wait_for(app.view, timeout=20, what="the window")

    # The person is in another window when the browser hands the callback back.
    holder = FocusHolder(app)
    try:
        wait_for(lambda: focused_pid(app.sway) == holder.proc.pid, timeout=20,
                 what="the other window to take the focus")
        # A launcher hands out tokens for what the person just did: a key pressed in it. The
        # compositor takes that key's serial for proof and rejects a token without one (handing
        # out a random string all the same), so the token is asked for once a key has arrived.
        keyboard = Keyboard(app)
        try:
            wait_for(lambda: keyboard.type("a") or holder.ask("keys") != "0", timeout=20,
                     what="a key press in the other window")
            token = holder.ask("token")
        finally:
            keyboard.close()
        assert token, "the compositor gave the launcher no activation token"
        callback = play_browser(opened[0])
        second = app.start(callback, env={"XDG_ACTIVATION_TOKEN": token})
        assert second.wait(timeout=30) == 0
        wait_for(lambda: focused_pid(app.sway) == first.pid, timeout=20,
                 what="the window to come forward with the launcher's token")
        wait_for(lambda: ["/", USER] in signed_in_pages(dashboard), timeout=30,
                 what="the signed-in dashboard in the window")
    finally:
        holder.close()
    assert first.poll() is None


def content_size(app):
    """The size of the window's content (what the app saves), or None while it has none."""
    view = app.view()
    return (view["window_rect"]["width"], view["window_rect"]["height"]) if view else None


def test_size_and_full_screen_come_back_the_place_is_the_compositors(new_app):
    app = new_app()
    proc = app.start()
    first = wait_for(lambda: content_size(app), timeout=30, what="the window")
    # The person resizes the window (sway's size is the frame's, title bar and borders included).
    app.sway.command(f"[pid={proc.pid}]", "resize set width 1000 px height 700 px")
    size = wait_for(lambda: content_size(app) != first and content_size(app), timeout=20,
                    what="the new size")
    end(proc)
    record = saved(app)
    assert (record["width"], record["height"], record["maximized"], record["fullscreen"]) == \
        (*size, False, False)

    proc = app.start()
    wait_for(lambda: content_size(app) == size, timeout=30, what="the saved size")

    # Full screen by the compositor's hand (the person's key), kept across a restart, and the
    # size under it is still the one the window had.
    app.sway.command(f"[pid={proc.pid}]", "fullscreen enable")
    wait_for(lambda: (app.view() or {}).get("fullscreen_mode") == 1, timeout=20,
             what="full screen")
    end(proc)
    record = saved(app)
    assert (record["width"], record["height"], record["fullscreen"]) == (*size, True)

    # A whole run in full screen keeps the normal size for later. (Where the window goes when
    # it leaves full screen is sway's choice: a window mapped in full screen has no floating
    # size of sway's own yet.)
    proc = app.start()
    wait_for(lambda: (app.view() or {}).get("fullscreen_mode") == 1, timeout=30,
             what="the window to come back in full screen")
    end(proc)
    assert saved(app) == record


def test_a_saved_maximised_state_is_asked_of_the_compositor(new_app):
    """sway does not maximise windows (it tiles them), so what can be seen here is the request:
    the app asks the compositor for the saved state at start."""
    app = new_app()
    proc = app.start()
    wait_for(app.view, timeout=30, what="the window")
    end(proc)
    state = json.loads((app.profile.data_dir / ".window-state.json").read_text())
    state["main"]["maximized"] = True
    (app.profile.data_dir / ".window-state.json").write_text(json.dumps(state))

    proc = app.start(env={"WAYLAND_DEBUG": "client"})
    wait_for(app.view, timeout=30, what="the window")
    wait_for(lambda: "xdg_toplevel@" in app.log_tail(10**7) and ".set_maximized()" in app.log_tail(10**7),
             timeout=20, what="the request to maximise")
    end(proc)
