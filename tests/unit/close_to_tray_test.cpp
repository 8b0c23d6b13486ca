// The close handler and the first-start rule for starting with the session.
#include "tray/close_to_tray.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeFolders;
using testing::FakeNotifier;
using testing::FakeTray;
using testing::FakeWindowShell;
using testing::Journal;

// The title opens with the Latin name but reads right to left, as the rest of the hint does.
const std::string hint =
    "notify \u200FOrvanta Studio يعمل في الخلفية | "
    "ستصلك الإشعارات حتى بعد إغلاق النافذة. افتح التطبيق من أيقونته بجانب الساعة.";

struct Fixture {
  Fixture() {
    shell.add_window("main");
    shell.tray = std::make_unique<FakeTray>(
        journal, TraySpec{.id = "main", .tooltip = {}, .menu = {}, .image = nullptr});
  }
  bool close(std::string_view label = "main") { return handler.on_close_requested(label); }
  std::filesystem::path marker() const { return folders.root / "data" / "tray-hint"; }

  Journal journal;
  FakeWindowShell shell{journal};
  FakeNotifier notifier{journal};
  FakeFolders folders;
  Quitting quitting{shell};
  CloseToTray handler{quitting, shell, notifier, folders};
};

TEST(CloseToTrayTest, HidesAndShowsTheHintOnlyTheFirstTime) {
  Fixture f;
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());
  EXPECT_EQ(f.journal, (Journal{"window.main hide", hint, "window.main hide"}));
  {
    std::ifstream in(f.marker(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1");
  }  // closed, so Windows lets the marker be deleted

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
       [](Fixture& f) { f.quitting.begin(); },
       "main",
       false,
       {},
       false},
      {"no_main_window", [](Fixture& f) { f.shell.windows.clear(); }, "main", true, {}, false},
      {"other_windows_are_not_kept", [](Fixture&) {}, "popup", false, {}, false},
      {"unwritable_data_folder_hides_without_hint",
       [](Fixture& f) { std::ofstream(f.folders.root / "data") << "x"; },
       "main",
       true,
       {"window.main hide"},
       false},
      {"failed_hide_still_marks_and_notifies",
       [](Fixture& f) { f.shell.main()->fail_hide = true; },
       "main",
       true,
       {"window.main hide", hint},
       true},
      {"failed_notification_still_marks",
       [](Fixture& f) { f.notifier.fails = true; },
       "main",
       true,
       {"window.main hide", hint},
       true},
      // Nothing could bring a hidden window back: the close quits, and no hint points at a
      // tray that is not there.
      {"no_tray_host_quits",
       [](Fixture& f) { f.shell.tray->host = false; },
       "main",
       false,
       {"shell.exit 0"},
       false},
      {"no_tray_quits",
       [](Fixture& f) { f.shell.tray.reset(); },
       "main",
       false,
       {"shell.exit 0"},
       false},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.arrange(f);
    EXPECT_EQ(f.close(c.label), c.cancelled) << c.name;
    EXPECT_EQ(f.journal, c.expected) << c.name;
    EXPECT_EQ(std::filesystem::is_regular_file(f.marker()), c.marker_written) << c.name;
    const bool quits = !c.expected.empty() && c.expected.front() == "shell.exit 0";
    EXPECT_EQ(f.quitting.begun(), quits || std::string_view(c.name).starts_with("quitting"))
        << c.name;
  }
}

}  // namespace
}  // namespace orvanta
