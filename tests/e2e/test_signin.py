"""The desktop sign-in for real: the dashboard's Google button in the app's window, the sign-in
address in the (recording) system opener, the test playing the person's browser, the browser's
return through our URL scheme as a second start, and the signed-in dashboard in the window.
Also the single instance under a crowd of second starts."""

import http.client
import re
import subprocess
import urllib.parse

from harness import wait_for
from harness.linux import DASHBOARD_PORT, ORIGIN, PRODUCT, tls_context
from harness.signin import USER, exchanges, play_browser, signed_in_pages

SIGN_IN_ADDRESS = re.compile(re.escape(ORIGIN) + r"/desktop/signin\?challenge=[A-Za-z0-9_-]{43}")

def painted_after_exchange(dashboard):
    log = dashboard.requests()
    start = next((i for i, p in enumerate(log) if p.startswith("/api/auth/desktop/exchange?")), None)
    return start is not None and any(p.startswith("/__painted") for p in log[start:])


def test_google_sign_in_runs_in_the_browser_and_completes_in_the_window(home, dashboard, tmp_path):
    home.click_element("google-signin")
    opened = wait_for(lambda: home.profile.opened(), timeout=10, what="the sign-in address")
    assert len(opened) == 1 and SIGN_IN_ADDRESS.fullmatch(opened[0]), opened
    assert not any(p.startswith("/api/auth/callback/google") for p in dashboard.requests())

    callback = play_browser(opened[0])
    assert callback.startswith(f"{PRODUCT.url_scheme}://auth?code=")

    # The browser hands the address to the system, which starts the program again for it.
    handed = subprocess.run(["xdg-open", callback], env=home.run_env(), timeout=30)
    assert handed.returncode == 0
    wait_for(lambda: [a[1:] for a in home.handovers()] == [[callback]], timeout=10,
             what="the hand-over of the callback")
    wait_for(lambda: ["/", USER] in signed_in_pages(dashboard), timeout=20,
             what="the signed-in dashboard in the window")
    assert [e["outcome"] for e in exchanges(dashboard)] == ["signed-in"]
    assert home.window_state() == "viewable"
    wait_for(lambda: painted_after_exchange(dashboard), timeout=20, what="the signed-in page's paint")
    home.snapshot(tmp_path / "signed-in.png")

    # The same callback once more (a replay): the app has nothing pending and goes nowhere.
    replay = home.start(callback)
    assert replay.wait(timeout=30) == 0
    wait_for(lambda: len(home.handovers()) == 2, timeout=10, what="the replay's hand-over")
    # A second start is answered once the hand-over has been dealt with, so a navigation it
    # caused has been started. A snapshot goes to the page's web process after it, and comes
    # back once that process has taken the navigation in hand.
    home.snapshot(tmp_path / "after-replay.png")
    assert len(exchanges(dashboard)) == 1

    # Nor would the dashboard take the spent code again, verifier and all.
    exchange = next(p for p in dashboard.requests() if p.startswith("/api/auth/desktop/exchange?"))
    conn = http.client.HTTPSConnection("127.0.0.1", DASHBOARD_PORT,
                                       context=tls_context(), timeout=10)
    conn.request("GET", exchange)
    assert conn.getresponse().status == 400
    conn.close()

    # The log tells the story and keeps none of the exchange's secrets.
    output = home.log_path.read_text(errors="replace")
    assert "the dashboard is reached at " + ORIGIN in output, output[-2000:]
    secrets = [v for values in urllib.parse.parse_qs(urllib.parse.urlsplit(exchange).query).values()
               for v in values if len(v) >= 16]
    assert len(secrets) >= 2, exchange  # the code and the verifier
    for secret in secrets + [callback.split("code=", 1)[1].split("&")[0]]:
        assert secret not in output


def test_pressing_sign_in_twice_signs_in_through_the_first_tab(home, dashboard):
    # The person presses again before finishing in the browser: the same address opens again,
    # so the tab of the first press still completes the sign-in.
    home.click_element("google-signin")
    wait_for(lambda: len(home.profile.opened()) == 1, timeout=10, what="the first sign-in address")
    home.click_element("google-signin")
    opened = wait_for(lambda: (lambda o: o if len(o) == 2 else None)(home.profile.opened()),
                      timeout=10, what="the second sign-in address")
    assert SIGN_IN_ADDRESS.fullmatch(opened[0]) and opened[1] == opened[0], opened

    callback = play_browser(opened[0])
    handed = subprocess.run(["xdg-open", callback], env=home.run_env(), timeout=30)
    assert handed.returncode == 0
    wait_for(lambda: ["/", USER] in signed_in_pages(dashboard), timeout=20,
             what="the signed-in dashboard in the window")
    assert [e["outcome"] for e in exchanges(dashboard)] == ["signed-in"]


def test_a_look_alike_of_the_accounts_host_goes_to_the_browser(new_app, dashboard):
    """A host that only begins like Google's accounts host is someone else's site: its "sign-in"
    neither starts the desktop sign-in nor loads in the window; the system's browser gets it."""
    dashboard.reset()
    look_alike = ("https://accounts.google.evil.example/o/oauth2/v2/auth?client_id=orvanta-demo"
                  "&redirect_uri=" + urllib.parse.quote(ORIGIN + "/api/auth/callback/google", safe=""))
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    # The dashboard sends the window there, as a compromised or mistaken link would.
    app.last_page_file.write_text(ORIGIN + "/__redirect?to=" + urllib.parse.quote(look_alike, safe=""))
    proc = app.start()
    wait_for(lambda: app.profile.opened() or proc.poll() is not None, timeout=60,
             what="the look-alike address to reach the opener")
    assert app.profile.opened() == [look_alike], app.log_tail()


def test_a_wrong_verifier_signs_nobody_in(dashboard):
    dashboard.reset()
    # The challenge of one verifier, the exchange with another.
    challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"
    callback = play_browser(f"{ORIGIN}/desktop/signin?challenge={challenge}")
    code = urllib.parse.parse_qs(urllib.parse.urlsplit(callback).query)["code"][0]
    conn = http.client.HTTPSConnection("127.0.0.1", DASHBOARD_PORT,
                                       context=tls_context(), timeout=10)
    for verifier in ["not-the-verifier", "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"]:
        conn.request("GET", "/api/auth/desktop/exchange?" +
                     urllib.parse.urlencode({"code": code, "verifier": verifier}))
        answer = conn.getresponse()
        answer.read()
        assert answer.status == 400 and answer.getheader("Set-Cookie") is None
    conn.close()
    # The first try spent the code: the right verifier (RFC 7636's own pair) came too late.
    assert [e["outcome"] for e in exchanges(dashboard)] == ["wrong-verifier", "unknown-or-used"]


def test_a_cold_start_with_a_callback_signs_nobody_in(new_app, dashboard):
    dashboard.reset()
    callback = play_browser(f"{ORIGIN}/desktop/signin?challenge=" + "A" * 43)
    app = new_app()
    proc = app.start(callback)
    wait_for(lambda: app.last_page() or proc.poll() is not None, timeout=60,
             what="the dashboard page to remember itself")
    assert proc.poll() is None, app.log_tail()
    assert app.window_state() == "viewable"
    assert exchanges(dashboard) == []
    assert not any("/api/auth/desktop/exchange" in p for p in dashboard.requests())


def test_fifty_second_starts_at_once_reach_the_one_instance(new_app):
    app = new_app()
    first = app.start("--hidden")
    wait_for(lambda: app.last_page() or first.poll() is not None, timeout=60,
             what="the first instance to be running")
    assert first.poll() is None, app.log_tail()

    seconds = [app.start(f"{PRODUCT.url_scheme}://crowd?n={n}") for n in range(50)]
    codes = [p.wait(timeout=60) for p in seconds]
    assert codes == [0] * 50
    wait_for(lambda: len(app.handovers()) == 50, timeout=20,
             what=f"all 50 hand-overs (got {len(app.handovers())})")
    assert sorted(args[1] for args in app.handovers()) == sorted(
        f"{PRODUCT.url_scheme}://crowd?n={n}" for n in range(50))
    assert first.poll() is None
    # One instance, one main window; the crowd brought it forward.
    wait_for(lambda: app.window_state() == "viewable", timeout=10, what="the window")
    assert app.visible_windows() == 1


def test_a_second_start_hands_its_startup_id_to_the_window(new_app):
    """The launcher's startup id of a second start is what the running window presents itself
    with, so a desktop with focus-stealing prevention lets it come forward."""
    app = new_app()
    first = app.start()
    wait_for(lambda: app.last_page() or first.poll() is not None, timeout=60,
             what="the first instance to be running")
    wait_for(lambda: app.window_state() == "viewable", timeout=10, what="the window")
    token = "launcher-e2e-7_TIME4242"
    second = app.start(env={"DESKTOP_STARTUP_ID": token})
    assert second.wait(timeout=30) == 0
    wait_for(lambda: app.window_property("_NET_STARTUP_ID") ==
             f'_NET_STARTUP_ID(UTF8_STRING) = "{token}"', timeout=10,
             what="the window to carry the second start's startup id")
