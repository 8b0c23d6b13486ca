#include "base/log.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "support/app_fixture.h"
#include "support/fake_platform.h"
#include "support/fake_services.h"
#include "tray/app_tray.h"
#include "update/quoted.h"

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

// What cannot be read as an address keeps its scheme alone: where its secrets end cannot be
// told, so nothing after the scheme is trusted to be harmless.
TEST(Log, AnAddressThatCannotBeReadKeepsItsSchemeAlone) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"redirect to https://user:SECRET", "redirect to https:"},  // cut before its "@"
      {"https://user:SE#CRET@host/?q=1", "https:"},               // "#" inside the password
      {"https:user:SECRET@host/?q=1", "https:"},                  // no slashes
      {"https:/\\user:SECRET@host", "https:"},                    // backslashes
      {"https://host:SECRET/x", "https:"},                        // a port that is no number
      {"https://ho{st/x", "https:"},                              // a character no host has
      {"https://host/a%zzSECRET", "https:"},                      // a broken escape
      {"orvantastudio://auth/cb\\SECRET", "orvantastudio:"},
      {"https:///SECRET", "https:"},                                   // no host
      {"//user:SECRET@host/x", "[address]"},                           // no scheme
      {"1https://user:SECRET@host/x", "[address]"},                    // not a scheme
      {"see https://dash.example/a.", "see https://dash.example/a."},  // sentence punctuation
      {"at https://dash.example:8443, then", "at https://dash.example:8443, then"},
      {"file:///home/me/a.pdf", "file:///home/me/a.pdf"},
      {"https://b\\xc3\\xbccher.example/", "https:"},  // escaped by quote_untrusted
      {"https://bücher.example/ä?x=1", "https://bücher.example/ä?\u2026"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(without_secrets(text), expected) << text;
}

// Text from the network is scrubbed whole and only then cut to its 120 characters: a long
// password must not lose its "@" to the cut and pass for a host name.
TEST(Log, ALongPasswordDoesNotOutliveTheCut) {
  RecordingLog log;
  InstalledLog installed(log);
  for (std::size_t length : {10u, 108u, 115u, 300u}) {
    const std::string address =
        "https://user:" + std::string(length, 'S') + "@dash.example/pkg?token=T";
    log_failure("update", "a password of " + std::to_string(length),
                Error{"not-https", "refused " + update::quote_untrusted(address)});
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) {
    EXPECT_TRUE(line.text.ends_with(": not-https: refused \"https://dash.example/pkg?\u2026\""))
        << line.text;
  }
  // The cut itself never splits a character.
  EXPECT_EQ(update::quote_untrusted("\u00e9\u00e9", 3), "\"\u00e9...\"");
}

// A line that comes again within a second is counted, not written; the count follows when
// another line comes, when the same line comes after the second, or when the log goes.
TEST(Log, ALineRepeatedWithinASecondIsWrittenOnceWithACount) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::vector<std::pair<int, const char*>> lines;  // (milliseconds since the start, step)
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"different lines all go", {{0, "a"}, {1, "b"}, {2, "a"}}, {"a: x", "b: x", "a: x"}},
      {"a burst, then another line",
       {{0, "a"}, {1, "a"}, {2, "a"}, {3, "b"}},
       {"a: x", "a: x (repeated 2 times)", "b: x"}},
      {"the same line after a quiet second is written again",
       {{0, "a"}, {1000, "a"}},
       {"a: x", "a: x"}},
      {"a flood writes its count once a second",
       {{0, "a"}, {300, "a"}, {600, "a"}, {900, "a"}, {1200, "a"}, {1500, "a"}, {2100, "a"}},
       {"a: x", "a: x (repeated 4 times)", "a: x (repeated 2 times)"}},
      {"a count still held goes out when the log is removed",
       {{0, "a"}, {5, "a"}, {6, "a"}},
       {"a: x", "a: x (repeated 2 times)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingLog log;
    auto now = std::chrono::steady_clock::time_point{};
    {
      InstalledLog installed(log, [&now] { return now; });
      for (const auto& [at, step] : c.lines) {
        now = std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(at);
        log_failure("bus", step, Error{"x", ""});
      }
    }
    std::vector<std::string> written;
    for (const auto& line : log.lines()) written.push_back(line.text);
    EXPECT_EQ(written, c.written);
  }

  // 30,000 failing calls in one go: two lines.
  RecordingLog log;
  {
    InstalledLog installed(log, [] { return std::chrono::steady_clock::time_point{}; });
    for (int i = 0; i < 30000; ++i)
      log_failure("desktop", "calling the session bus", Error{"x", "gone"});
  }
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[1].text, "calling the session bus: x: gone (repeated 29999 times)");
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
       [](AppFixture&, App& app) { app.on_tray_menu(tray_item::autostart); }, "autostart",
       "switching"},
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
    for (const auto& line : log.lines())
      EXPECT_EQ(line.text.find("SECRET"), std::string::npos) << line.text;
  }
}

TEST(Log, TheDashboardReachedIsAMilestoneOnce) {
  RecordingLog log;
  InstalledLog installed(log);
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const PageCaller dashboard{"main", true, "https://dash.example/home"};
  for (const char* page :
       {"https://dash.example/home?session=SECRET", "https://dash.example/other"}) {
    const std::string message =
        std::string(R"({"cmd":"remember_page","args":{"url":")") + page + "\"}}";
    EXPECT_TRUE(app.on_page_message(dashboard, message).ok);
  }
  int reached = 0;
  for (const auto& line : log.lines()) {
    if (line.level == LogLevel::milestone &&
        line.text.find("dashboard is reached") != std::string::npos) {
      ++reached;
      EXPECT_EQ(line.text, "the dashboard is reached at https://dash.example");
    }
  }
  EXPECT_EQ(reached, 1);
}

}  // namespace
}  // namespace orvanta
