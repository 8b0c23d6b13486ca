// The close handler and the first-start rule for starting with the session.
#include "tray/close_to_tray.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeAutostart;
using testing::FakeFolders;
using testing::FakeNotifier;
using testing::FakeWindowShell;
using testing::Journal;

const std::string hint =
    "notify Orvanta Studio يعمل في الخلفية | "
    "ستصلك الإشعارات حتى بعد إغلاق النافذة. افتح التطبيق من أيقونته بجانب الساعة.";

struct Fixture {
  Fixture() { shell.add_window("main"); }
  bool close(std::string_view label = "main") { return handler.on_close_requested(label); }
  std::filesystem::path marker() const { return folders.root / "data" / "tray-hint"; }

  Journal journal;
  FakeWindowShell shell{journal};
  FakeNotifier notifier{journal};
  FakeFolders folders;
  Shell state{*url::Url::parse("https://127.0.0.1:8443"), std::nullopt};
  CloseToTray handler{state, shell, notifier, folders};
};

TEST(CloseToTrayTest, HidesAndShowsTheHintOnlyTheFirstTime) {
  Fixture f;
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());
  EXPECT_EQ(f.journal, (Journal{"window.main hide", hint, "window.main hide"}));
  std::ifstream in(f.marker(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1");

  // Deleting the marker brings the hint back.
  std::filesystem::remove(f.marker());
  f.journal.clear();
  EXPECT_TRUE(f.close());
  EXPECT_EQ(f.journal, (Journal{"window.main hide", hint}));
}

TEST(CloseToTrayTest, Cases) {
  struct Case {
    const char* name;
    void (*arrange)(Fixture&);
    const char* label;
    bool cancelled;
    Journal expected;
    bool marker_written;
  };
  const Case cases[] = {
      {"quitting_lets_the_close_through",
       [](Fixture& f) { f.state.quitting = true; }, "main", false, {}, false},
      {"no_main_window", [](Fixture& f) { f.shell.windows.clear(); }, "main", true, {}, false},
      {"other_windows_are_not_kept", [](Fixture&) {}, "popup", false, {}, false},
      {"unwritable_data_folder_hides_without_hint",
       [](Fixture& f) { std::ofstream(f.folders.root / "data") << "x"; }, "main", true,
       {"window.main hide"}, false},
      {"failed_hide_still_marks_and_notifies",
       [](Fixture& f) { f.shell.main()->fail_hide = true; }, "main", true,
       {"window.main hide", hint}, true},
      {"failed_notification_still_marks", [](Fixture& f) { f.notifier.fails = true; }, "main",
       true, {"window.main hide", hint}, true},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.arrange(f);
    EXPECT_EQ(f.close(c.label), c.cancelled) << c.name;
    EXPECT_EQ(f.journal, c.expected) << c.name;
    EXPECT_EQ(std::filesystem::is_regular_file(f.marker()), c.marker_written) << c.name;
  }
}

TEST(FirstStartAutostartTest, SwitchesOnOnlyAtTheFirstStart) {
  Journal journal;
  FakeFolders folders;
  FakeAutostart autostart(journal);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_TRUE(std::filesystem::exists(folders.root / "data" / "autostart-set"));

  // The user switched it off; later starts leave it off.
  autostart.enabled = false;
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_EQ(journal, Journal{"autostart.enable"});
  EXPECT_FALSE(autostart.enabled);
}

TEST(FirstStartAutostartTest, FailedSwitchIsNotRetried) {
  Journal journal;
  FakeFolders folders;
  FakeAutostart autostart(journal);
  autostart.switch_fails = true;
  switch_autostart_on_first_start(folders, autostart);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_EQ(journal, Journal{"autostart.enable"});
}

TEST(FirstStartAutostartTest, UnwritableFolderNeverSwitches) {
  Journal journal;
  FakeFolders folders;
  std::ofstream(folders.root / "data") << "x";
  FakeAutostart autostart(journal);
  switch_autostart_on_first_start(folders, autostart);
  switch_autostart_on_first_start(folders, autostart);
  EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace orvanta
