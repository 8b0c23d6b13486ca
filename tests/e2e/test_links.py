"""Links and windows of the dashboard, clicked for real in the real app: foreign addresses go to
the system's handler (a recording stand-in here), the window stays where it was, pop-ups get
no command, /v1/ pages open in the main window."""

from harness import wait_for
from harness.linux import DASHBOARD_PORT, ORIGIN, start_on_home

FOREIGN = f"https://127.0.0.1:{DASHBOARD_PORT + 1}"  # the demo dashboard's foreign origin


def main_page_loads(dashboard):
    return sum(1 for p in dashboard.requests() if p.startswith("/?layout"))


def test_marker_and_flag_on_dashboard_pages(home):
    assert home.layout["marker"] == "true"
    assert home.layout["flag"] == "true"


def test_external_addresses_reach_the_opener_once_and_the_window_stays(home, dashboard):
    loads = main_page_loads(dashboard)
    expected = []
    for element_id, address in [
        ("link-foreign", FOREIGN + "/?from=link"),
        ("link-mailto", "mailto:support@orvanta.example?subject=%D8%B7%D9%84%D8%A8"),
        ("link-tel", "tel:+966112345678"),
        ("link-whatsapp", "whatsapp://send?phone=966500000000"),
        ("open-foreign", FOREIGN + "/?from=window-open"),
        ("open-blank", FOREIGN + "/?from=blank-popup"),
    ]:
        home.click_element(element_id)
        expected.append(address)
        wait_for(lambda: home.profile.opened() == expected, timeout=10,
                 what=f"{element_id} to reach the opener")

    home.click_element("link-sms")  # not one of ours to open: nothing happens at all
    # A link that does open, clicked after it, reaches the opener the same way: once it has,
    # the sms: link had its turn.
    home.click_element("link-tel")
    wait_for(lambda: len(home.profile.opened()) > len(expected), timeout=10,
             what="the link after it to reach the opener")
    assert home.profile.opened() == expected + ["tel:+966112345678"]
    assert main_page_loads(dashboard) == loads  # the dashboard never left its page
    # The foreign server never saw a request: a one-time link stays unused for the browser.
    assert [p for p in dashboard.requests() if p.startswith(FOREIGN)] == []
    assert home.visible_windows() == 1          # no pop-up came of any of them


def test_same_origin_popup_opens_without_commands(home, dashboard):
    home.click_element("open-popup")
    wait_for(lambda: home.visible_windows() == 2, timeout=10, what="the pop-up window")
    results = wait_for(lambda: {r["cmd"]: r["result"] for r in dashboard.reports()
                                if r["frame"] == "popup"} or None, timeout=20,
                       what="the pop-up to try its commands")
    wait_for(lambda: len({r["cmd"] for r in dashboard.reports() if r["frame"] == "popup"}) == 6,
             timeout=30, what="all five attempts and the deep request")
    results = {r["cmd"]: r["result"] for r in dashboard.reports() if r["frame"] == "popup"}
    assert results.pop("deep").startswith("rejected: ")
    for command, result in results.items():
        assert result == f"rejected: Command {command} not allowed by ACL"
    assert home.profile.opened() == []


def test_v1_pages_open_in_the_main_window(home, dashboard):
    home.click_element("link-v1")
    wait_for(lambda: "/v1/reports" in dashboard.requests(), timeout=10, what="/v1/reports to load")
    # The report page, once loaded, asks to be remembered a second time; the answer comes after
    # the page script's own request. Then the app ends, which writes what it remembered.
    answer = wait_for(lambda: next((r["result"] for r in dashboard.reports() if r["frame"] == "v1"), None),
                      timeout=20, what="the report page's request")
    assert answer == "resolved: null"
    assert home.visible_windows() == 1
    home.stop()
    assert home.last_page() == ORIGIN + "/?layout"  # /v1/ pages are never remembered


def test_refused_navigations_send_nothing_and_frames_follow_no_rule(new_app, dashboard):
    dashboard.reset()
    app = new_app()
    app.profile.data_dir.mkdir(parents=True, exist_ok=True)
    app.last_page_file.write_text(ORIGIN + "/navigations")
    app.start()
    # The redirect is followed only after the frame has tried mailto:, so once the foreign
    # address reaches the handler the frame's attempt is long over.
    wait_for(lambda: app.profile.opened(), timeout=60, what="the redirect to reach the opener")
    assert app.profile.opened() == [FOREIGN + "/?from=redirect"]
    requests = dashboard.requests()
    assert "/out" in requests
    assert [p for p in requests if p.startswith(FOREIGN)] == []


def test_a_rewritten_popup_still_gets_its_answers(home, dashboard):
    # A same-origin pop-up that replaces its document with document.open() (which erases every
    # event listener) still gets one answer, a refusal, for every call.
    home.click_element("open-popup-rewritten")
    wait_for(lambda: "deep" in {r["cmd"] for r in dashboard.reports()
                                if r["frame"] == "popup-rewritten"},
             timeout=60, what="the rewritten pop-up to try every command")
    results = {r["cmd"]: r["result"] for r in dashboard.reports() if r["frame"] == "popup-rewritten"}
    assert results.pop("deep").startswith("rejected: ")
    assert results == {command: f"rejected: Command {command} not allowed by ACL"
                       for command in ["start_url", "remember_page", "open_external", "set_badge",
                                       "notify"]}
    assert home.profile.opened() == []



def test_links_and_a_sign_in_the_system_cannot_open_are_logged(new_app, dashboard):
    # No handler at all for tel:, and a browser that is never there: its entry is started over
    # the session bus, where nothing answers to its name. Either failure is known only once the
    # launch has ended.
    app = new_app()
    applications = app.profile.data_home / "applications"
    (applications / "org.example.GoneBrowser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Gone\nExec=true %u\nDBusActivatable=true\n"
        "MimeType=x-scheme-handler/https;\n")
    (app.profile.config_home / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/https=org.example.GoneBrowser.desktop\n")
    (applications / "recorder.desktop").unlink()
    start_on_home(app, dashboard)

    def logged(part):
        return wait_for(lambda: part in app.log_tail(20000), timeout=20, what=part)

    app.click_element("link-tel")
    logged("links: opening a link outside (tel:+966112345678): open-failed: ")
    app.click_element("google-signin")
    logged(f"sign-in: opening the browser ({ORIGIN}/desktop/signin?\u2026): open-failed: ")
    assert "challenge" not in app.log_tail(20000)  # the address's query stays out of the log
    assert app.procs[0].poll() is None
