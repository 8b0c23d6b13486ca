// The start sequence with a desktop of fakes: what runs, in which order, and what a failure at
// each step means for the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/fake_services.h"

namespace orvanta {
namespace {

using namespace testing;

class FakeSingleInstance final : public SingleInstance {
 public:
  explicit FakeSingleInstance(Journal& journal) : journal_(journal) {}
  Result<Role> acquire(std::string_view identifier, const Handover& mine) override {
    journal_.push_back("acquire " + std::string(identifier) + " " + mine.working_dir);
    handed = mine;
    if (fails) return fail("single-instance", "no lock");
    return role;
  }
  void listen(std::function<void(Handover)> on_handover) override {
    journal_.push_back("listen");
    deliver = std::move(on_handover);
  }
  Role role = Role::first;
  bool fails = false;
  Handover handed;
  std::function<void(Handover)> deliver;

 private:
  Journal& journal_;
};

class FakeDesktop final : public Desktop, public FakeServices {
 public:
  FakeDesktop() {
    shell.on_exit = [this](int code) { exit_status = code; };
  }
  std::string working_dir() override { return "/cwd"; }
  SingleInstance& single_instance() override { return instance; }
  Log& log() override { return recorded; }
  Status start_toolkit() override {
    journal.push_back("start_toolkit");
    if (toolkit_fails) return fail("display", "cannot open the display");
    return {};
  }
  Result<Services> start_services(const DesktopOptions& options) override {
    journal.push_back("start_services " + options.autostart_args.at(0));
    return services();
  }
  void attach(AppEvents& app) override {
    journal.push_back("attach");
    events = &app;
  }
  int run() override {
    journal.push_back("run");
    // While the loop runs, a second start's hand-over reaches the application.
    if (instance.deliver) instance.deliver(Handover{"/elsewhere", {"/exe"}});
    // A web view made asynchronously fails once the loop runs.
    if (web_view_fails && events)
      events->on_web_view_failed("main", Error{"web-view", "the controller failed"});
    if (while_running && events) while_running(*events);
    // As every shell does when its loop ends.
    if (events) events->on_exit();
    return exit_status;
  }
  void detach() override {
    journal.push_back("detach");
    events = nullptr;
  }

  FakeSingleInstance instance{journal};
  RecordingLog recorded;
  AppEvents* events = nullptr;
  bool toolkit_fails = false;
  bool web_view_fails = false;
  std::function<void(AppEvents&)> while_running;
  int exit_status = 0;  // what the application asked the shell's exit() for
};

// The journal's steps of the desktop itself, without what the application did through them.
Journal desktop_steps(const Journal& journal) {
  Journal steps;
  for (const auto& line : journal) {
    for (const char* step :
         {"acquire", "listen", "start_toolkit", "start_services", "attach", "run", "detach"}) {
      if (line.starts_with(step)) steps.push_back(line.substr(0, line.find(' ')));
    }
  }
  return steps;
}

TEST(StartSequence, FirstStartRunsEveryStepInOrderAndDetachesLast) {
  FakeDesktop desktop;
  const std::vector<std::string> args{"/exe", "--hidden"};
  EXPECT_EQ(run_application(desktop, args), 0);
  EXPECT_EQ(desktop_steps(desktop.journal), (Journal{"acquire", "start_toolkit", "start_services",
                                                     "attach", "listen", "run", "detach"}));
  EXPECT_EQ(desktop.instance.handed.working_dir, "/cwd");
  EXPECT_EQ(desktop.instance.handed.args, args);
  // The hand-over during the loop reached the application: it showed the window.
  EXPECT_NE(std::ranges::find(desktop.journal, "window.main show"), desktop.journal.end());
  // A hidden start created the window invisible, with the tray.
  EXPECT_FALSE(desktop.shell.last_spec->visible);
  EXPECT_TRUE(desktop.shell.tray);
  EXPECT_EQ(desktop.events, nullptr);
  // The start and the end are milestones of the desktop's log.
  EXPECT_TRUE(desktop.recorded.has(LogLevel::milestone, "app", "starts hidden"));
  EXPECT_TRUE(desktop.recorded.has(LogLevel::milestone, "app", "ends with status 0"));
}

TEST(StartSequence, EndsEarlyAtEachFailure) {
  struct Case {
    const char* name;
    void (*arrange)(FakeDesktop&);
    int status;
    Journal steps;
  };
  const Case cases[] = {
      {"a second start hands over and ends with 0",
       [](FakeDesktop& d) { d.instance.role = SingleInstance::Role::second; },
       0,
       {"acquire"}},
      {"no lock", [](FakeDesktop& d) { d.instance.fails = true; }, fatal_exit_status, {"acquire"}},
      {"no display",
       [](FakeDesktop& d) { d.toolkit_fails = true; },
       fatal_exit_status,
       {"acquire", "start_toolkit"}},
      {"the main window cannot be made",
       [](FakeDesktop& d) { d.shell.fail_create_window = true; },
       fatal_exit_status,
       {"acquire", "start_toolkit", "start_services", "attach", "listen", "detach"}},
      {"the tray cannot be made",
       [](FakeDesktop& d) { d.shell.fail_create_tray = true; },
       fatal_exit_status,
       {"acquire", "start_toolkit", "start_services", "attach", "listen", "detach"}},
      {"the main window's web view fails once the loop runs",
       [](FakeDesktop& d) { d.web_view_fails = true; },
       fatal_exit_status,
       {"acquire", "start_toolkit", "start_services", "attach", "listen", "run", "detach"}},
  };
  for (const auto& c : cases) {
    FakeDesktop desktop;
    c.arrange(desktop);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_application(desktop, {"/exe"}), c.status) << c.name;
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(desktop_steps(desktop.journal), c.steps) << c.name;
    if (c.status == fatal_exit_status) {
      EXPECT_TRUE(errors.starts_with("failed to start Orvanta Studio: "))
          << c.name << ": " << errors;
      EXPECT_TRUE(desktop.recorded.has(LogLevel::failure, "app", "starting: ")) << c.name;
      // A start that failed keeps no window state.
      EXPECT_FALSE(std::filesystem::exists(desktop.folders.root / "data" / ".window-state.json"))
          << c.name;
    } else {
      EXPECT_TRUE(errors.empty()) << c.name;
    }
  }
}

// A web view that fails once the loop runs is the start's failure: reported as the early ends
// are, and the very first start's switch to start with the session is taken back, so that a
// program that never came up is not started at every login and the next start is the first.
TEST(StartSequence, AWebViewThatFailsLateKeepsNothingOfTheRun) {
  FakeDesktop desktop;
  desktop.web_view_fails = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_application(desktop, {"/exe"}), fatal_exit_status);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to start Orvanta Studio: the controller failed\n");
  const auto data = desktop.folders.root / "data";
  EXPECT_FALSE(std::filesystem::exists(data / "autostart-set"));
  EXPECT_FALSE(desktop.autostart.enabled);
  EXPECT_FALSE(desktop.recorded.has(LogLevel::milestone, "app", "ends with status"));

  // The start that comes up is the first: it switches starting with the session on.
  FakeDesktop again;
  again.folders.root.swap(desktop.folders.root);
  EXPECT_EQ(run_application(again, {"/exe"}), 0);
  EXPECT_TRUE(again.autostart.enabled);
  EXPECT_TRUE(std::filesystem::exists(data / "autostart-set"));
  EXPECT_TRUE(std::filesystem::exists(data / ".window-state.json"));
}

// A killed run's temporaries go once the lock is ours, before anything reads or writes the
// data folder; a second start, which does not hold the lock, touches nothing there.
TEST(StartSequence, OnlyTheLockHolderClearsTemporariesFromKilledRuns) {
  const std::vector<std::string> debris{"last-page.txt.tmp", "last-page.txt.tmp-4242-3",
                                        ".window-state.json.tmp-4242-0"};
  for (const auto role : {SingleInstance::Role::second, SingleInstance::Role::first}) {
    FakeDesktop desktop;
    desktop.instance.role = role;
    const auto data = desktop.folders.root / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "last-page.txt") << "https://127.0.0.1:8443/orders";
    for (const auto& name : debris) std::ofstream(data / name) << "https://127.0.0.1:8443/ha";
    EXPECT_EQ(run_application(desktop, {"/exe"}), 0);
    const bool first = role == SingleInstance::Role::first;
    for (const auto& name : debris) {
      EXPECT_EQ(std::filesystem::exists(data / name), !first) << name << (first ? " (first)" : "");
    }
    std::ifstream in(data / "last-page.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "https://127.0.0.1:8443/orders");
  }
}

// Every crash mid-download left an empty staging folder in the Downloads folder; a thousand of
// them once took every name a download could be written under. A start clears them, so the
// download after it lands; what holds a file stays.
TEST(StartSequence, ADownloadAfterAThousandCrashedOnesStillLands) {
  FakeDesktop desktop;
  const auto downloads = *desktop.folders.downloads_dir();
  for (int n = 1; n <= 1000; ++n) {
    std::filesystem::create_directories(downloads / (".incomplete-download-" + std::to_string(n)));
  }
  std::ofstream(downloads / ".incomplete-download-7" / "whole.pdf") << "x";
  std::optional<std::filesystem::path> kept;
  desktop.while_running = [&](AppEvents& app) {
    const std::string url = "https://127.0.0.1:8443/export";
    auto destination = app.on_download_started(url, "orders.csv");
    ASSERT_TRUE(destination);
    std::ofstream(*destination, std::ios::binary) << "x";
    app.on_download_finished(url, DownloadEnd{destination, true, 1, 1});
    kept = downloads / "orders.csv";
  };
  EXPECT_EQ(run_application(desktop, {"/exe"}), 0);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(std::filesystem::is_regular_file(*kept));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
    left.push_back(entry.path().filename().string());
  }
  std::ranges::sort(left);
  EXPECT_EQ(left, (std::vector<std::string>{".incomplete-download-7", "orders.csv"}));
}

}  // namespace
}  // namespace orvanta
