#include "app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/app_origin.h"
#include "support/fake_platform.h"

namespace orvanta {
namespace {

using namespace testing;

struct AppFixture {
  AppFixture() : shell(journal), opener(journal), notifier(journal), autostart(journal), schemes(journal) {
    settings.production_url = *url::Url::parse("https://dash.example");
    settings.main_scope = *url::UrlPattern::parse("https://dash.example/*");
    settings.deep_link_scheme = "orvantastudio";
  }
  App make(bool hidden = false) {
    return App(settings, Services{shell, folders, opener, notifier, autostart, schemes}, hidden,
               [this] { return now; });
  }
  void run_posted() {
    auto tasks = std::move(shell.posted);
    shell.posted.clear();
    for (auto& task : tasks) task();
  }

  Journal journal;
  AppSettings settings;
  FakeWindowShell shell;
  FakeFolders folders;
  FakeOpener opener;
  FakeNotifier notifier;
  FakeAutostart autostart;
  FakeSchemeRegistry schemes;
  std::chrono::steady_clock::time_point now{};
};

const PageCaller dashboard{"main", true, "https://dash.example/home"};

std::string open_message(const std::string& url) {
  return R"({"cmd":"open_external","args":{"url":")" + url + "\"}}";
}

TEST(App, SetupStepsInOrder) {
  AppFixture f;
  App app = f.make(true);
  ASSERT_TRUE(app.setup());
  // Scheme, first-start autostart, window, then the tray (which reads the autostart state).
  EXPECT_EQ(f.journal, (Journal{"scheme.register orvantastudio", "autostart.enable",
                                "shell.create_main_window", "autostart.ask", "shell.create_tray main"}));
  ASSERT_TRUE(f.shell.last_spec);
  EXPECT_FALSE(f.shell.last_spec->visible);

  // A later start leaves the user's choice alone.
  f.journal.clear();
  App again = f.make(true);
  ASSERT_TRUE(again.setup());
  EXPECT_EQ(std::ranges::count(f.journal, std::string("autostart.enable")), 0);
}

TEST(App, SetupFailsWhenTheTrayCannotBeCreated) {
  AppFixture f;
  f.shell.fail_create_tray = true;
  App app = f.make();
  EXPECT_FALSE(app.setup());
}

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
  EXPECT_TRUE(f.opener.opened.empty());
  f.run_posted();
  EXPECT_EQ(f.opener.opened, std::vector<std::string>{"https://other.example/x"});

  // A page's burst: the first few go (the navigation above took one), the rest are dropped,
  // and every call is still answered.
  f.opener.opened.clear();
  for (int i = 0; i < 1000; ++i) {
    EXPECT_TRUE(app.on_page_message(dashboard, open_message("mailto:a" + std::to_string(i) + "@x.example")).ok);
    f.run_posted();
  }
  EXPECT_EQ(f.opener.opened.size(), std::size_t(OpenLimiter::burst - 1));
  EXPECT_EQ(f.opener.opened.front(), "mailto:a0@x.example");

  // Time brings opens back: one per refill period, up to the burst.
  f.now += OpenLimiter::refill;
  EXPECT_TRUE(app.on_page_message(dashboard, open_message("tel:1")).ok);
  EXPECT_TRUE(app.on_page_message(dashboard, open_message("tel:2")).ok);
  f.run_posted();
  EXPECT_EQ(f.opener.opened.back(), "tel:1");
  f.now += OpenLimiter::refill * 100;
  for (int i = 0; i < 20; ++i) app.on_page_message(dashboard, open_message("tel:3"));
  f.run_posted();
  EXPECT_EQ(f.opener.opened.size(), std::size_t(OpenLimiter::burst + OpenLimiter::burst));
}

TEST(App, V1NewWindowsLoadInTheMainWindow) {
  AppFixture f;
  App app = f.make();
  ASSERT_TRUE(app.setup());
  EXPECT_EQ(app.on_new_window("https://dash.example/v1/r"), NewWindowAction::deny);
  f.journal.clear();
  f.run_posted();
  EXPECT_EQ(f.journal, Journal{"window.main navigate https://dash.example/v1/r"});
}

TEST(App, SecondStartShowsTheWindowUnlessHidden) {
  AppFixture f;
  App app = f.make(true);
  ASSERT_TRUE(app.setup());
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
  std::ofstream(*f.folders.data_dir() / "last-page.txt") << "https://dash.example/projects/42?tab=files\n";
  App app = f.make();
  ASSERT_TRUE(app.setup());
  const auto answer = app.on_page_message({"main", true, app_page_url("index.html")},
                                          R"({"cmd":"start_url","args":{}})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.payload, R"("https://dash.example/projects/42?tab=files")");
}

}  // namespace
}  // namespace orvanta
