// set_badge against the fake shell: what changes for each sequence of counts.
#include "attention/badge.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeWindowShell;
using testing::Journal;

// The journal line for a count of 5 on the main window. The line for a count of 0 ends without
// "overlay", so the suffix is part of what is checked.
constexpr const char* overlay_5 = "window.main taskbar-badge 5 overlay";

// One flat opaque colour with red at 20, so a single red byte tells an untouched pixel (20) from
// white text (255).
RgbaImage plain_icon() {
  RgbaImage icon{32, 32, {}};
  for (int i = 0; i < 32 * 32; ++i) icon.pixels.insert(icon.pixels.end(), {20, 40, 60, 255});
  return icon;
}

struct Fixture {
  explicit Fixture(bool with_window = true, bool with_tray = true, bool with_icon = true) {
    if (with_icon) shell.icon = plain_icon();
    if (with_tray) {
      TraySpec spec;
      spec.id = "main";
      (void)shell.create_tray(spec);
    }
    if (with_window) shell.add_window("main");
    // Drops whatever the setup recorded, so the expected journals hold only what set_badge causes.
    journal.clear();
  }
  // Members are built in this order and each takes a reference to the one before it: the shell
  // needs the journal, the badge needs the shell.
  Journal journal;
  FakeWindowShell shell{journal};
  Badge badge{shell};
};

struct Case {
  const char* name;
  std::vector<std::uint32_t> counts;
  bool with_window = true;
  bool with_icon = true;
  Journal expected;
};

TEST(BadgeTest, AppliesEachNewCountOnce) {
  const Case cases[] = {
      {"repeat_does_nothing",
       {5, 5},
       true,
       true,
       {"tray.icon 32x32", "tray.tooltip Orvanta Studio · 5", overlay_5}},
      {"zero_restores",
       {5, 0},
       true,
       true,
       {"tray.icon 32x32", "tray.tooltip Orvanta Studio · 5", overlay_5, "tray.icon 32x32",
        "tray.tooltip Orvanta Studio", "window.main taskbar-badge 0"}},
      {"tooltip_keeps_full_count",
       {10, 11, 9999},
       true,
       true,
       {"tray.icon 32x32", "tray.tooltip Orvanta Studio · 10",
        "window.main taskbar-badge 10 overlay", "tray.icon 32x32",
        "tray.tooltip Orvanta Studio · 11", "window.main taskbar-badge 11 overlay",
        "tray.icon 32x32", "tray.tooltip Orvanta Studio · 9999",
        "window.main taskbar-badge 9999 overlay"}},
      {"first_zero_changes_nothing", {0}, true, true, {}},
      {"main_window_gone",
       {5},
       false,
       true,
       {"tray.icon 32x32", "tray.tooltip Orvanta Studio · 5"}},
      {"no_window_icon_keeps_tray_image",
       {5},
       true,
       false,
       {"tray.tooltip Orvanta Studio · 5", overlay_5}},
  };
  for (const Case& c : cases) {
    // A new Fixture for each case, because the badge remembers its last count and would take an
    // equal first count for a repeat.
    Fixture f(c.with_window, true, c.with_icon);
    for (auto count : c.counts) f.badge.set_badge(count);
    EXPECT_EQ(f.journal, c.expected) << c.name;
    // The last count is stored even when no window or icon was there to show it.
    EXPECT_EQ(f.badge.shown(), c.counts.back()) << c.name;
  }
}

TEST(BadgeTest, WithoutTrayOnlyTheTaskbarChanges) {
  Fixture f(true, false);
  f.badge.set_badge(5);
  EXPECT_EQ(f.journal, Journal{overlay_5});
}

TEST(BadgeTest, DrawsTheDiscOnTheTrayIconAndTheOverlay) {
  Fixture f;
  f.badge.set_badge(5);
  const RgbaImage& tray = *f.shell.tray->icon;
  // Gives the red byte of a pixel, four bytes each, row by row: (18,16) is at 4 * (16 * 32 + 18) =
  // 2120.
  auto tray_px = [&](int x, int y) { return tray.pixels[4 * (y * 32 + x)]; };
  EXPECT_EQ(tray_px(0, 0), 20);     // outside the disc: the icon
  EXPECT_EQ(tray_px(18, 16), 255);  // the text block's top-left cell
  const RgbaImage& overlay = *f.shell.main()->last_overlay;
  ASSERT_EQ(overlay.width, 32u);
  ASSERT_EQ(overlay.pixels.size(), 32u * 32u * 4u);
  // The + 3 picks the alpha byte, so this checks that the pixel is opaque.
  EXPECT_EQ(overlay.pixels[4 * (16 * 32 + 16) + 3], 255);  // (16,16) is white text

  f.badge.set_badge(12);
  // A copy, not a reference: the next set_badge replaces the tray icon, and a reference could end
  // up compared with itself.
  const RgbaImage nine_plus = *f.shell.tray->icon;
  f.badge.set_badge(9999);
  EXPECT_EQ(f.shell.tray->icon->pixels, nine_plus.pixels);  // both "9+"

  f.badge.set_badge(0);
  // Equality with the plain icon shows that no trace of the earlier discs is left.
  EXPECT_EQ(f.shell.tray->icon->pixels, plain_icon().pixels);
}

TEST(BadgeTest, ShellFailuresStillStoreTheCount) {
  Fixture f;
  f.shell.tray->fails = true;
  f.shell.main()->fail_badge = true;
  f.badge.set_badge(3);
  EXPECT_EQ(f.badge.shown(), 3u);
  f.journal.clear();
  // The failed attempt stored 3, so this call counts as a repeat.
  f.badge.set_badge(3);  // no retry
  EXPECT_TRUE(f.journal.empty());
}

}  // namespace
}  // namespace orvanta
