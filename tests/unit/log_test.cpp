#include "base/log.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "support/app_fixture.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "tray/app_tray.h"

namespace orvanta {
namespace {

using namespace testing;

TEST(Log, AddressesKeepTheirOriginAndPathOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"no address here: code 7", "no address here: code 7"},
      {"opening https://dash.example/p/q failed", "opening https://dash.example/p/q failed"},
      {"https://dash.example/cb?code=SECRET&state=x", "https://dash.example/cb?\u2026"},
      {"orvantastudio://auth/callback?code=SECRET", "orvantastudio://auth/callback?\u2026"},
      {"https://dash.example/#token=SECRET", "https://dash.example/?\u2026"},
      {"https://user:SECRET@dash.example/x", "https://dash.example/x"},
      {"https://[::1]:8443/a?verifier=SECRET", "https://[::1]:8443/a?\u2026"},
      {"\"https://a.example/?c=SECRET\" and (https://b.example/?d=SECRET)",
       "\"https://a.example/?\u2026\" and (https://b.example/?\u2026)"},
      {"mailto:someone@example.com?subject=x", "mailto:someone@example.com?\u2026"},
      {"C:\\Users\\me\\Downloads\\a.pdf", "C:\\Users\\me\\Downloads\\a.pdf"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(without_secrets(text), expected) << text;
}

TEST(Log, NothingIsWrittenWithoutAnInstalledLog) {
  log_failure("test", "a step", Error{"x", "y"});  // must not crash
  RecordingLog log;
  InstalledLog installed(log);
  log_failure("test", "a step", Error{"x", "https://a.example/?code=SECRET"});
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "a step: x: https://a.example/?\u2026");
}

// What used to fail without a word: each failure reaches the log with its component, the step
// and the port's code.
TEST(Log, FailuresNoOneCanSeeAreLogged) {
  struct Case {
    const char* name;
    std::function<void(AppFixture&)> arrange;
    std::function<void(AppFixture&, App&)> act;
    const char* component;
    const char* step;
  };
  const Case cases[] = {
      {"the URL scheme's registration", [](AppFixture& f) { f.schemes.fails = true; },
       [](AppFixture&, App&) {}, "sign-in", "registering the URL scheme"},
      {"the start-at-login switch", [](AppFixture& f) { f.autostart.switch_fails = true; },
       [](AppFixture&, App& app) { app.on_tray_menu(tray_item::autostart); }, "autostart", "switching"},
      {"the window's state at the end", [](AppFixture&) {},
       [](AppFixture& f, App& app) {
         f.folders.data_fails = true;
         app.on_exit();
       },
       "geometry", "saving the window's state"},
      {"a link the system cannot open", [](AppFixture& f) { f.opener.fails = true; },
       [](AppFixture& f, App& app) {
         (void)app.on_navigation("https://other.example/x?token=SECRET");
         f.run_posted();
       },
       "links", "opening a link outside (https://other.example/x?\u2026)"},
      // GIO says only once the launch has ended that no handler took the address.
      {"a link whose launch fails only later",
       [](AppFixture& f) {
         f.opener.fails = true;
         f.opener.later = true;
       },
       [](AppFixture& f, App& app) {
         (void)app.on_navigation("mailto:someone@x.example?body=SECRET");
         f.run_posted();
         f.opener.finish_later();
       },
       "links", "opening a link outside (mailto:someone@x.example?\u2026)"},
      {"a sign-in with no browser",
       [](AppFixture& f) {
         f.opener.fails = true;
         f.opener.later = true;
       },
       [](AppFixture& f, App& app) {
         (void)app.on_navigation(
             "https://accounts.google.com/o/oauth2/v2/auth?client_id=SECRET&redirect_uri="
             "https%3A%2F%2Fdash.example%2Fapi%2Fauth%2Fcallback%2Fgoogle");
         f.run_posted();
         f.opener.finish_later();
       },
       "sign-in", "opening the browser (https://dash.example/desktop/signin?\u2026)"},
      {"a notice the system cannot show", [](AppFixture& f) { f.notifier.fails = true; },
       [](AppFixture&, App& app) {
         (void)app.on_page_message(PageCaller{"main", true, "https://dash.example/"},
                                   R"({"cmd":"notify","args":{"notice":{"title":"t"}}})");
       },
       "notices", "notification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLog log;
    InstalledLog installed(log);
    AppFixture f;
    c.arrange(f);
    App app = f.make();
    ASSERT_TRUE(app.setup());
    c.act(f, app);
    EXPECT_TRUE(log.has(LogLevel::failure, c.component, std::string(c.step)));
    EXPECT_TRUE(log.has(LogLevel::failure, c.component, ": fake: fake failure"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
  }
}

TEST(Log, TheDashboardReachedIsAMilestoneOnce) {
  RecordingLog log;
  InstalledLog installed(log);
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const PageCaller dashboard{"main", true, "https://dash.example/home"};
  for (const char* page : {"https://dash.example/home?session=SECRET", "https://dash.example/other"}) {
    const std::string message = std::string(R"({"cmd":"remember_page","args":{"url":")") + page + "\"}}";
    EXPECT_TRUE(app.on_page_message(dashboard, message).ok);
  }
  int reached = 0;
  for (const auto& line : log.lines()) {
    if (line.level == LogLevel::milestone && line.text.find("dashboard is reached") != std::string::npos) {
      ++reached;
      EXPECT_EQ(line.text, "the dashboard is reached at https://dash.example");
    }
  }
  EXPECT_EQ(reached, 1);
}

}  // namespace
}  // namespace orvanta
