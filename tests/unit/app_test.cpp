/*
 * Drives App through its public handlers and checks what the fakes recorded. A typical test builds
 * an AppFixture, makes an App from it, calls setup(), clears the journal, raises an event and
 * compares the journal with the expected lines in order. Work that App posts runs only when the
 * test calls run_posted() or takes the posted tasks itself, so a test can tell what happens inside
 * a handler from what happens after it. Pacing and crash counting follow f.now, while the update
 * task waits on f.clock; neither moves by itself.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "signin/pkce.h"
#include "support/fake_http_client.h"
#include "base/app_origin.h"
#include "support/app_fixture.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "support/fake_update.h"
#include "support/minisign_signer.h"

namespace orvanta {
namespace {

using namespace testing;

// The sender given with page messages that come from the dashboard rather than from the loader's
// own page.
const PageCaller dashboard{"main", true, "https://dash.example/home"};

// The address is pasted in without JSON escaping, so it must hold no quotes or backslashes. For
// "tel:1" the result is {"cmd":"open_external","args":{"url":"tel:1"}}.
std::string open_message(const std::string& url) {
  return R"({"cmd":"open_external","args":{"url":")" + url + "\"}}";
}

TEST(App, SetupStepsInOrder) {
  AppFixture f;
  // The argument asks for a hidden start, so no "window.main show" may appear in the exact list
  // below.
  App app = f.make(true);
  ASSERT_TRUE(app.setup());
  // Scheme, first-start autostart, window, then the tray (which reads the autostart state).
  EXPECT_EQ(f.journal,
            (Journal{"scheme.register orvantastudio", "autostart.enable",
                     "shell.create_main_window", "autostart.ask", "shell.create_tray main"}));
  ASSERT_TRUE(f.shell.last_spec);
  EXPECT_FALSE(f.shell.last_spec->visible);

  // A later start leaves the user's choice alone.
  f.journal.clear();
  // The second App is made from the same fixture and so meets what the first one left behind. A
  // new fixture would be a first start again, and autostart would be enabled once more.
  App again = f.make(true);
  ASSERT_TRUE(again.setup());
  EXPECT_EQ(std::ranges::count(f.journal, std::string("autostart.enable")), 0);
}

// The tray is the last step of setup, so the window has already been created when this failure
// comes; setup must still report it.
TEST(App, SetupFailsWhenTheTrayCannotBeCreated) {
  AppFixture f;
  f.shell.fail_create_tray = true;
  App app = f.make();
  EXPECT_FALSE(app.setup());
}

// Here the failure comes one step earlier, before there is a main window for the tray to belong
// to.
TEST(App, SetupFailsWhenTheWindowCannotBeCreated) {
  AppFixture f;
  f.shell.fail_create_window = true;
  App app = f.make();
  EXPECT_FALSE(app.setup());
}

TEST(App, ExternalOpensHappenAfterTheHandlerReturnedAndAreBounded) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());

  // Navigation handler: the opener is not entered while the web view is deciding.
  EXPECT_EQ(app.on_navigation("https://other.example/x"), NavigationAction::cancel);
  // Checked before run_posted(), because only here does an open made inside the handler show up.
  EXPECT_TRUE(f.opener.opened.empty());
  f.run_posted();
  EXPECT_EQ(f.opener.opened, std::vector<std::string>{"https://other.example/x"});

  // A page's burst: the first few go (the navigation above took one), the rest are dropped,
  // and every call is still answered.
  f.opener.opened.clear();
  for (int i = 0; i < 1000; ++i) {
    EXPECT_TRUE(
        app.on_page_message(dashboard, open_message("mailto:a" + std::to_string(i) + "@x.example"))
            .ok);
    // Running the posted work in each round keeps the queue empty, so the count below is held down
    // by the limiter alone. f.now stands still during the loop, so nothing is refilled.
    f.run_posted();
  }
  EXPECT_EQ(f.opener.opened.size(), std::size_t(OpenLimiter::burst - 1));
  // The first messages of a burst win and later ones are dropped, not queued to replace them.
  EXPECT_EQ(f.opener.opened.front(), "mailto:a0@x.example");

  // Time brings opens back: one per refill period, up to the burst.
  f.now += OpenLimiter::refill;
  // One refill period has passed since the allowance ran out, which pays for one open: tel:1 goes,
  // tel:2 is dropped but still answered with ok.
  EXPECT_TRUE(app.on_page_message(dashboard, open_message("tel:1")).ok);
  EXPECT_TRUE(app.on_page_message(dashboard, open_message("tel:2")).ok);
  f.run_posted();
  EXPECT_EQ(f.opener.opened.back(), "tel:1");
  // A hundred periods would pay for far more than a burst if the allowance had no upper limit. The
  // twenty messages that follow show the cap only while burst is below twenty.
  f.now += OpenLimiter::refill * 100;
  for (int i = 0; i < 20; ++i) app.on_page_message(dashboard, open_message("tel:3"));
  f.run_posted();
  // The sum is burst - 1 from the mailto loop, 1 for tel:1 and a full burst after the long pause.
  // If burst were 5, that would be 4 + 1 + 5 = 10.
  EXPECT_EQ(f.opener.opened.size(), std::size_t(OpenLimiter::burst + OpenLimiter::burst));
}

TEST(App, V1NewWindowsLoadInTheMainWindow) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  EXPECT_EQ(app.on_new_window("https://dash.example/v1/r"), NewWindowAction::deny);
  // Cleared after the handler has returned, so the navigation found below must come from the
  // posted work.
  f.journal.clear();
  f.run_posted();
  EXPECT_EQ(f.journal, Journal{"window.main navigate https://dash.example/v1/r"});
}

TEST(App, SecondStartShowsTheWindowUnlessHidden) {
  AppFixture f;
  App app = f.make(true);
  ASSERT_TRUE(app.setup());
  // The first argument stands for the program's path. The option is matched exactly, so --Hidden
  // counts as an ordinary start, and a callback with no sign-in pending only brings the window
  // forward.
  const std::vector<std::pair<std::vector<std::string>, Journal>> cases = {
      {{"/exe"}, {"window.main unminimise", "window.main show", "window.main focus"}},
      {{"/exe", "--hidden"}, {}},
      {{"/exe", "orvantastudio://auth?code=1"},
       {"window.main unminimise", "window.main show", "window.main focus"}},
      {{"/exe", "--Hidden"}, {"window.main unminimise", "window.main show", "window.main focus"}},
  };
  for (const auto& [args, expected] : cases) {
    f.journal.clear();
    app.on_second_start(args, "/cwd");
    EXPECT_EQ(f.journal, expected) << args.back();
  }
}

TEST(App, LoaderGetsTheRememberedPage) {
  AppFixture f;
  std::filesystem::create_directories(*f.folders.data_dir());
  // Written before the App is made, as an earlier run would have left it. The line break at the
  // end must not reach the answer.
  std::ofstream(*f.folders.data_dir() / "last-page.txt")
      << "https://dash.example/projects/42?tab=files\n";
  App app = f.make();
  ASSERT_TRUE(app.setup());
  // The question comes from the loader's own page, not from the dashboard.
  const auto answer = app.on_page_message({"main", true, app_page_url("index.html")},
                                          R"({"cmd":"start_url","args":{}})");
  EXPECT_TRUE(answer.ok);
  // The payload is JSON text, so the quotes belong to the expected value.
  EXPECT_EQ(answer.payload, R"("https://dash.example/projects/42?tab=files")");
}

// The calls that bring the main window forward, in the order the journal must show them.
const Journal shown{"window.main unminimise", "window.main show", "window.main focus"};

TEST(App, SignInThroughTheBrowserCompletesOnce) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const std::string google =
      "https://accounts.google.com/o/oauth2/v2/auth?client_id=1&redirect_uri="
      "https%3A%2F%2Fdash.example%2Fapi%2Fauth%2Fcallback%2Fgoogle";
  EXPECT_EQ(app.on_navigation(google), NavigationAction::cancel);
  EXPECT_TRUE(f.opener.opened.empty());  // never while the web view is still asking
  f.run_posted();
  // The expected addresses below are built from the verifier App really holds, so it has to be
  // read before the callback uses it up.
  const auto verifier = app.sign_in().pending_verifier();
  ASSERT_TRUE(verifier);
  // The browser gets the dashboard's sign-in page with the challenge, not the address the web view
  // asked for. The verifier itself stays in the application until the exchange.
  EXPECT_EQ(f.opener.opened,
            std::vector<std::string>{"https://dash.example/desktop/signin?challenge=" +
                                     s256_challenge(*verifier)});

  // The browser comes back through a second start: the exchange first, then the window.
  f.journal.clear();
  // The scheme is written in capitals to show that its letter case does not matter. The plus sign
  // in the code must come through unchanged, as c+1 and not as a space.
  app.on_second_start({"/exe", "ORVANTASTUDIO://auth?code=c+1"}, "/cwd");
  Journal expected{
      "window.main navigate https://dash.example/api/auth/desktop/exchange?code=c+1&verifier=" +
      *verifier};
  expected.insert(expected.end(), shown.begin(), shown.end());  // the sign-in brings it forward
  expected.insert(expected.end(), shown.begin(), shown.end());  // and so does the second start
  EXPECT_EQ(f.journal, expected);

  // A replay of the same callback only brings the window forward.
  f.journal.clear();
  // The first callback ended the pending sign-in, so this one has no verifier to exchange and no
  // navigate line may appear.
  app.on_second_start({"/exe", "orvantastudio://auth?code=c+1"}, "/cwd");
  EXPECT_EQ(f.journal, shown);
}

TEST(App, SecondStartsThatCompleteNothing) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  f.run_posted();
  f.on_navigation_begins_sign_in(app);
  // Kept as a value, so the loop can tell an untouched sign-in from one that was begun again with
  // a new verifier.
  const auto pending = app.sign_in().pending_verifier();
  ASSERT_TRUE(pending);
  // Each row must leave the sign-in pending for the next, since the rows share one App. Unlike the
  // scheme, the host is compared with its letter case: "Auth" is not "auth".
  const std::vector<std::vector<std::string>> cases = {
      {"/exe", "orvantastudio://Auth?code=1"},             // host compared exactly
      {"/exe", "orvantastudio://open?code=1"},             // another host
      {"/exe", "orvantastudio://auth?code=1", "--extra"},  // not a deep link
      {"/exe", "orvantastudio://auth?state=1"},            // no code: stays pending
      {"/exe", "orvantastudio://[::1"},                    // does not parse
  };
  for (const auto& args : cases) {
    f.journal.clear();
    app.on_second_start(args, "/cwd");
    EXPECT_EQ(f.journal, shown) << args[1];
    EXPECT_EQ(app.sign_in().pending_verifier(), pending) << args[1];
  }
  // With --hidden as the only extra argument nothing comes forward either.
  f.journal.clear();
  app.on_second_start({"/exe", "--hidden"}, "/cwd");
  EXPECT_TRUE(f.journal.empty());
}

TEST(App, ColdStartWithACallbackSignsNobodyIn) {
  AppFixture f;
  // The callback is in the arguments of the first start, so this App has not begun a sign-in and
  // holds no verifier for the code.
  App app = f.make_started_with({"/exe", "orvantastudio://auth?code=1"});
  ASSERT_TRUE(app.setup());
  f.run_posted();
  // Counted after the posted work has run, so a navigation put off until later would be caught
  // too.
  EXPECT_EQ(std::ranges::count_if(
                f.journal,
                [](const std::string& line) { return line.starts_with("window.main navigate"); }),
            0);
  EXPECT_TRUE(f.shell.main()->visible);  // a normal start otherwise
  EXPECT_TRUE(f.opener.opened.empty());
}

TEST(App, UpdateTaskStartsLastAndAsksOverAHiddenWindow) {
  AppFixture f;
  MinisignSigner signer;
  f.settings.version = "0.1.6";
  f.settings.update_endpoint = "https://dash.example/desktop-updates/latest.json";
  // The update settings have to be complete before make(), which builds the App from the fixture.
  f.settings.update_pubkey = signer.public_key_setting();
  const std::string package = "package bytes";
  const std::string package_url = "https://dash.example/desktop-updates/o.deb";
  // The manifest offers 0.2.0 to a running 0.1.6. Its signature covers the same bytes that
  // package_url serves below, and the trusted comment names the same version; changing one of
  // these alone would make the parts disagree.
  f.http.answers[f.settings.update_endpoint] = answer(
      200,
      R"({"version":"0.2.0","url":")" + package_url + R"(","signature":")" +
          signer.sign(std::vector<std::uint8_t>(package.begin(), package.end()), "version:0.2.0") +
          R"("})");
  f.http.answers[package_url] = answer(200, package);

  App app = f.make(true);
  ASSERT_TRUE(app.setup());
  // The update task runs on its own thread. Once it is in its first wait it stays there until the
  // clock is moved, so the checks that follow do not race with a request.
  ASSERT_TRUE(f.clock.await_sleep(1));
  EXPECT_EQ(f.clock.sleeps().front(), update::build_schedule().first_check);
  EXPECT_TRUE(f.http.requests.empty());
  // The tray exists before the task's first check.
  EXPECT_EQ(f.journal.back(), "shell.create_tray main");

  // Moves time by exactly the first wait, which is enough because the fake clock's wait ends as
  // soon as now reaches its end.
  f.clock.advance(f.clock.sleeps().front());
  // The second wait begins only after the first check is over, so what that check posted is there
  // to be taken.
  ASSERT_TRUE(f.clock.await_sleep(2));
  // The list is emptied before the tasks run, so a task that posts another does not change the
  // list being walked. Tasks posted meanwhile are left for later.
  for (auto& task : std::exchange(f.shell.posted, {})) task();
  ASSERT_EQ(f.dialogs.asked.size(), 1u);
  EXPECT_FALSE(f.shell.main()->visible);
  // The journal is checked as well as the state, because a window shown and then hidden again
  // would pass the line above.
  EXPECT_EQ(std::ranges::count(f.journal, std::string("window.main show")), 0);
}

TEST(App, TheWindowIsPlacedBeforeItIsShown) {
  for (bool hidden : {false, true}) {
    AppFixture f;
    f.shell.journal_placement = true;
    std::filesystem::create_directories(*f.folders.data_dir());
    // The first four numbers are the width, height, x and y that come back below as 1000x700 and
    // 100,80.
    std::ofstream(*f.folders.data_dir() / ".window-state.json")
        << R"({"main": [1000, 700, 100, 80, 0, 0, false, true, true, false]})";
    App app = f.make(hidden);
    ASSERT_TRUE(app.setup());
    // Holds for the plain start too: the window is created hidden and shown only when it is in
    // place, so it is not seen to jump.
    EXPECT_FALSE(f.shell.last_spec->visible);
    Journal window_calls;
    // Both kinds of line go into one list in journal order, which is what proves that the
    // placement comes before the show.
    std::ranges::copy_if(f.journal, std::back_inserter(window_calls), [](const std::string& line) {
      return line.starts_with("placement") || line.starts_with("window.main");
    });
    Journal expected{"placement set_decorated true", "placement set_outer_position 100,80",
                     "placement set_inner_size 1000x700", "placement set_fullscreen false"};
    if (!hidden) expected.push_back("window.main show");
    EXPECT_EQ(window_calls, expected) << (hidden ? "hidden start" : "plain start");
  }
}

TEST(App, CloseRequestsAndTheExitTakeTheGeometry) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  FakePlacement& placement = f.shell.main()->geometry;
  // Drops the calls setup made, so the one found below belongs to the close request.
  placement.calls.clear();
  // Also a close that only hides the window asks it where it is.
  EXPECT_TRUE(app.on_close_requested("main"));
  EXPECT_NE(std::ranges::find(placement.calls, "outer_position"), placement.calls.end());

  app.on_window_moved("main", {40, 50});
  // The move event and the position the window reports are set separately here, so they have to be
  // kept equal by hand.
  placement.position = {40, 50};
  app.on_window_moved("nowhere", {1, 1});  // no such window: nothing happens
  app.on_exit();
  std::ifstream in(*f.folders.data_dir() / ".window-state.json");
  const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The text includes line breaks and the four-space indent, so the layout of the saved file is
  // checked along with its values. prev_x does not take the new 40.
  EXPECT_NE(saved.find("\"x\": 40,\n    \"y\": 50,\n    \"prev_x\": 300,"), std::string::npos)
      << saved;
}

TEST(App, TheEndOfTheSessionQuitsAsTheTrayDoes) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  bool quitting_at_exit = false;
  // Takes the flag at the moment of the exit. A look at it after on_end_requested() could not tell
  // whether quitting had begun before the exit or after it.
  f.shell.on_exit = [&](int) { quitting_at_exit = app.quitting().begun(); };
  f.journal.clear();
  app.on_end_requested();
  EXPECT_EQ(f.journal, Journal{"shell.exit 0"});
  EXPECT_TRUE(quitting_at_exit);
  // The window may now close for real.
  EXPECT_FALSE(app.on_close_requested("main"));
}

TEST(App, TheLastWindowGoneEndsTheApplication) {
  struct Case {
    const char* name;
    bool start_failed_before;  // the main window's web view could not be made
    Journal exits;
  };
  // In the second row the exit with 101 comes from the failed web view. The last window's closing
  // must add no second exit, or status 0 would follow the failure.
  const Case cases[] = {
      {"as the tray's quit does", false, {"shell.exit 0"}},
      {"a failed start keeps its own status", true, {"shell.exit 101"}},
  };
  for (const auto& c : cases) {
    AppFixture f;
    App app = f.make();
    ASSERT_TRUE(app.setup()) << c.name;
    if (c.start_failed_before) app.on_web_view_failed("main", Error{"web-view", "no controller"});
    app.on_last_window_closed();
    Journal exits;
    std::ranges::copy_if(f.journal, std::back_inserter(exits),
                         [](const std::string& line) { return line.starts_with("shell.exit"); });
    EXPECT_EQ(exits, c.exits) << c.name;
    // Quitting begins only in the ordinary case; a failed start ends the application without it.
    EXPECT_EQ(app.quitting().begun(), !c.start_failed_before) << c.name;
  }
}

// The engine's account of a download that ended well, for the file it was given.
DownloadEnd finished_well(const std::filesystem::path& file) {
  // The file is really written, since tests look for it in the folder later. The unnamed stream
  // closes at the end of this statement, so the byte is on file before the result is returned.
  std::ofstream(file, std::ios::binary) << "x";
  return DownloadEnd{file, true, 1, 1};
}

std::size_t reveals(const Journal& journal) {
  // The space after the word keeps the match to entries of the form "reveal <path>".
  return std::count_if(journal.begin(), journal.end(),
                       [](const std::string& entry) { return entry.starts_with("reveal "); });
}

TEST(App, DownloadsAreShownAfterTheHandlerReturned) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const std::string url = "https://dash.example/api/export";
  auto destination = app.on_download_started(url, "orders.csv");
  ASSERT_TRUE(destination);
  f.journal.clear();
  // Finishing the download only posts the reveal: the journal is empty here and filled by
  // run_posted().
  app.on_download_finished(url, finished_well(*destination));
  EXPECT_TRUE(f.journal.empty());
  f.run_posted();
  EXPECT_EQ(f.journal, Journal{"reveal " + (*f.folders.downloads_dir() / "orders.csv").string()});

  auto failing = app.on_download_started(url, "orders.csv");
  ASSERT_TRUE(failing);
  app.on_download_finished(url, DownloadEnd{failing, false, 0, std::nullopt});
  f.run_posted();
  // The journal was not cleared, so the one entry is the reveal of the first download.
  EXPECT_EQ(f.journal.size(), 1u);  // a failed download shows nothing
}

TEST(App, RevealsShareThePacingOfOpens) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  // A frame's burst of downloads: the first few are revealed, every file is kept.
  f.journal.clear();
  // The downloads differ in address but suggest the same file name, so each must be given a path
  // of its own.
  for (int i = 0; i < 50; ++i) {
    const std::string url = "https://dash.example/burst-" + std::to_string(i);
    auto destination = app.on_download_started(url, "burst.csv");
    ASSERT_TRUE(destination);
    app.on_download_finished(url, finished_well(*destination));
    f.run_posted();
  }
  // f.now does not move during the loop, so no allowance comes back and the count is exactly one
  // burst.
  EXPECT_EQ(reveals(f.journal), std::size_t(OpenLimiter::burst));
  // Fifty entries in the folder prove two things: no download overwrote another, and a file whose
  // reveal was dropped is still kept.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(*f.folders.downloads_dir()),
                          std::filesystem::directory_iterator()),
            50);
  // Reveals and link opens draw on the same allowance.
  EXPECT_EQ(app.on_navigation("https://other.example/x"), NavigationAction::cancel);
  f.run_posted();
  EXPECT_TRUE(f.opener.opened.empty());
  // One period pays for one more action, and the reveal below takes it.
  f.now += OpenLimiter::refill;
  const std::string url = "https://dash.example/later";
  auto later = app.on_download_started(url, "later.csv");
  app.on_download_finished(url, finished_well(*later));
  f.run_posted();
  EXPECT_EQ(f.journal.back(), "reveal " + (*f.folders.downloads_dir() / "later.csv").string());
}

TEST(App, AnEndedWebProcessComesBackThroughTheLoaderUntilCrashesComeInARow) {
  AppFixture f;
  RecordingLog log;
  // The log counts a line repeated within a second rather than writing it again: on the
  // fixture's clock, as the rows' time passes, each crash's line is its own.
  InstalledLog installed(log, [&f] { return f.now; });
  std::filesystem::create_directories(*f.folders.data_dir());
  std::ofstream(*f.folders.data_dir() / "last-page.txt") << "https://dash.example/orders\n";
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const std::string loader = app_page_url("index.html");
  // The loader's address with this fragment makes it hold in its offline state instead of going
  // straight back to the page.
  const std::string held = loader + "#crashed";
  const PageCaller own_page{"main", true, loader};
  const PageCaller dashboard_page{"main", true, "https://dash.example/orders"};
  enum class Step { crash, loader_asks, person_retries, same_page, other_page };
  // Plays one step and returns what App tells the main window to load. Steps other than a crash
  // return nothing and check their own answer where there is one.
  auto act = [&](Step step) -> std::optional<std::string> {
    switch (step) {
      case Step::crash:
        return app.on_web_process_ended("main", WebProcessEnd::crashed);
      case Step::loader_asks:
      case Step::person_retries: {
        // The by_person argument is the only difference between the loader's own question and a
        // person's retry, and only the retry may clear the crash count.
        const bool person = step == Step::person_retries;
        const auto answer = app.on_page_message(
            own_page,
            person ? R"({"cmd":"start_url","args":{"by_person":true}})" : R"({"cmd":"start_url"})");
        // Both kinds of question stand before the other_page row, so the remembered page is still
        // "orders" each time.
        EXPECT_EQ(answer.payload, R"("https://dash.example/orders")");
        return std::nullopt;
      }
      case Step::same_page:
      case Step::other_page: {
        // "orders" is the page already remembered, so it is no sign of progress; "customers" is a
        // new one and clears the crash count.
        const std::string page = step == Step::same_page ? "orders" : "customers";
        (void)app.on_page_message(
            dashboard_page,
            R"({"cmd":"remember_page","args":{"url":"https://dash.example/)" + page + "\"}}");
        return std::nullopt;
      }
    }
    return std::nullopt;
  };
  using namespace std::chrono_literals;
  struct Row {
    std::chrono::seconds after;  // since the previous step
    Step step;
    std::string shows;  // for a crash: what the main window loads
  };
  // Counted in seconds from the start, crashes at 0, 10 and 20 give the first hold. The hold lasts
  // through 29, 149 and 151 until the retry at 152. New crashes at 153, 154 and 155 hold again,
  // and the other page at 156 clears that. After the crash at 156, the one at 217 is 61 seconds
  // later and stands alone; 247 is the second, and 276 is the third, 59 seconds after 217.
  const std::vector<Row> rows = {
      {0s, Step::crash, loader},
      {10s, Step::crash, loader},
      {10s, Step::crash, held},  // the third within a minute
      {8s, Step::loader_asks, ""},
      {1s, Step::crash, held},    // the loader's own attempt ends nothing
      {120s, Step::crash, held},  // nor does time
      {1s, Step::same_page, ""},
      {1s, Step::crash, held},         // nor the same page again
      {1s, Step::person_retries, ""},  // a person's retry starts anew
      {1s, Step::crash, loader},
      {1s, Step::crash, loader},
      {1s, Step::crash, held},
      {1s, Step::other_page, ""},  // and so does another page
      {0s, Step::crash, loader},
      {61s, Step::crash, loader},  // a crash a minute ago no longer counts
      {30s, Step::crash, loader},
      {29s, Step::crash, held},
  };
  int crashes = 0;
  int holds = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Time moves before the step is played, so a crash is stamped with the row's own time.
    f.now += rows[i].after;
    // Inside this loop the name hides the journal constant of the same name declared earlier.
    const auto shown = act(rows[i].step);
    if (rows[i].step != Step::crash) continue;
    ++crashes;
    // Counted from the table, to be compared with the log afterwards: the rows have 13 crashes, 6
    // of them held.
    if (rows[i].shows == held) ++holds;
    EXPECT_EQ(shown, std::optional<std::string>(rows[i].shows)) << "row " << i;
  }
  // A pop-up's page is not brought back: its window closes.
  EXPECT_EQ(app.on_web_process_ended("popup-1", WebProcessEnd::unresponsive), std::nullopt);

  // Every crash is logged with its cause, and so is each offline state it brought.
  int logged_crashes = 0;
  int logged_holds = 0;
  for (const auto& line : log.lines()) {
    if (line.component != "recovery" || line.level != LogLevel::failure) continue;
    // The text names the main window, so the line about the pop-up's end is not counted here.
    if (line.text.starts_with("the engine's process behind the main window ended: crashed: "))
      ++logged_crashes;
    if (line.text.ends_with("the loader shows the engine's offline state until a person retries"))
      ++logged_holds;
  }
  EXPECT_EQ(logged_crashes, crashes);
  EXPECT_EQ(logged_holds, holds);
  EXPECT_TRUE(
      log.has(LogLevel::failure, "recovery", "behind the main window ended: crashed: 2 in a row"));
  // The pop-up's line gives its own cause, unresponsive, rather than the main window's.
  EXPECT_TRUE(log.has(LogLevel::failure, "recovery",
                      "behind a pop-up ended, the pop-up closes: unresponsive"));
}

TEST(App, AWebViewThatCannotBeMadeEndsWhatItMust) {
  struct Case {
    const char* name;
    const char* label;
    bool ended_before;  // the main window's web process had ended (the web view is made again)
    Journal exits;
    bool start_failed;
  };
  // The same failure has three outcomes, depending on the window and on what went before: status
  // 101 when the main window never had a working web view, status 0 when it is being made again,
  // and no exit for a pop-up.
  const Case cases[] = {
      {"the main window's first web view: the start failed",
       "main",
       false,
       {"shell.exit 101"},
       true},
      {"made again after its engine went: the application quits",
       "main",
       true,
       {"shell.exit 0"},
       false},
      {"a pop-up's: the application goes on", "popup-1", false, {}, false},
  };
  for (const auto& c : cases) {
    AppFixture f;
    App app = f.make();
    ASSERT_TRUE(app.setup()) << c.name;
    // After this the failure below counts as one in making the web view again, not as a failed
    // start.
    if (c.ended_before) app.on_web_process_ended("main", WebProcessEnd::crashed);
    app.on_web_view_failed(c.label, Error{"web-view", "no controller"});
    Journal exits;
    // Only the exit lines are compared, since setup's own lines are in the journal too.
    std::ranges::copy_if(f.journal, std::back_inserter(exits),
                         [](const std::string& line) { return line.starts_with("shell.exit"); });
    EXPECT_EQ(exits, c.exits) << c.name;
    // The failure is also kept in App, where it can still be read after the exit was asked for.
    EXPECT_EQ(app.late_start_failure().has_value(), c.start_failed) << c.name;
    // Only a failed start leaves the window's state unsaved at the loop's end.
    app.on_exit();
    EXPECT_EQ(std::filesystem::exists(*f.folders.data_dir() / ".window-state.json"),
              !c.start_failed)
        << c.name;
  }
}

}  // namespace
}  // namespace orvanta
