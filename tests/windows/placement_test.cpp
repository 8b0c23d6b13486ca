// The window's geometry on Win32 under wine: monitors, places and sizes read back in physical
// pixels, a maximise asked of a hidden window, decorations and full-screen.
#include "shells/windows/window_placement_win32.h"

#include <gtest/gtest.h>

#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {
namespace {

// Gives each test a new window and a Win32Placement working on its handle. The placement is
// declared after the window, so it is destroyed first, while the handle still exists.
class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but a window class name can be registered only once per process
    // and module, so the static keeps the first result for later tests.
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = DefWindowProcW;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"OrvantaPlacementTest";
      return RegisterClassExW(&window_class) != 0;
    }();
    ASSERT_TRUE(registered);
    // The style lacks WS_VISIBLE, so the window starts hidden; the tests that check it stays
    // hidden rely on this.
    window_.reset(CreateWindowExW(0, L"OrvantaPlacementTest", L"placement", WS_OVERLAPPEDWINDOW, 40,
                                  30, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr));
    ASSERT_TRUE(window_);
    placement_ = std::make_unique<Win32Placement>(window_.get());
  }

  UniqueWindow window_;
  std::unique_ptr<Win32Placement> placement_;
};

TEST_F(PlacementTest, MonitorsAreListedAndThePrimaryStartsAtTheOrigin) {
  auto monitors = placement_->monitors();
  ASSERT_TRUE(monitors);
  ASSERT_FALSE(monitors->empty());
  bool origin_found = false;
  for (const auto& [area, work_area] : *monitors) {
    EXPECT_GT(area.width, 0u);
    EXPECT_GT(area.height, 0u);
    // The work area lies within the monitor.
    EXPECT_GT(work_area.width, 0u);
    EXPECT_GT(work_area.height, 0u);
    EXPECT_GE(work_area.x, area.x);
    EXPECT_GE(work_area.y, area.y);
    // The sum is made in signed 64 bits because a monitor left of the primary has a negative x:
    // -1920 plus a width of 1880 must give -40.
    EXPECT_LE(work_area.x + static_cast<std::int64_t>(work_area.width),
              area.x + static_cast<std::int64_t>(area.width));
    EXPECT_LE(work_area.y + static_cast<std::int64_t>(work_area.height),
              area.y + static_cast<std::int64_t>(area.height));
    // Windows puts the primary monitor's top left corner at (0, 0), so one match anywhere in the
    // list is enough.
    origin_found |= area.x == 0 && area.y == 0;
  }
  EXPECT_TRUE(origin_found);
}

TEST_F(PlacementTest, PlaceAndClientSizeReadBackAsSet) {
  struct Case {
    ScreenPoint position;
    PixelSize size;
  };
  // Partly off every monitor too: the window goes where it is told.
  const Case cases[] = {{{100, 80}, {700, 500}}, {{-50, 40}, {981, 621}}, {{0, 0}, {320, 240}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(placement_->set_outer_position(c.position));
    ASSERT_TRUE(placement_->set_inner_size(c.size));
    // Both values are read only after both were set, so a resize that moved the window would show
    // up here. The position is that of the outer frame, the size that of the client area.
    EXPECT_EQ(placement_->outer_position(), c.position);
    EXPECT_EQ(placement_->inner_size(), c.size);
  }
  EXPECT_FALSE(IsWindowVisible(window_.get()));
}

TEST_F(PlacementTest, AMaximiseOfAHiddenWindowWaitsForItsShowAndKeepsTheNormalPlace) {
  ASSERT_TRUE(placement_->set_outer_position({120, 90}));
  ASSERT_TRUE(placement_->set_inner_size({600, 400}));
  ASSERT_TRUE(placement_->maximise());
  EXPECT_FALSE(IsWindowVisible(window_.get()));
  // Already true while nothing is on screen: the answer counts the maximise that is still waiting
  // for the show.
  EXPECT_EQ(placement_->is_maximised(), true);

  // Taking the command also clears the waiting maximise, so the caller has to pass the result to
  // ShowWindow; the next call gives plain SW_SHOW.
  EXPECT_EQ(placement_->take_show_command(), SW_SHOWMAXIMIZED);
  ShowWindow(window_.get(), SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(window_.get()));
  EXPECT_EQ(placement_->is_maximised(), true);
  // Restoring brings back the place it had before.
  ShowWindow(window_.get(), SW_RESTORE);
  EXPECT_EQ(placement_->is_maximised(), false);
  EXPECT_EQ(placement_->outer_position(), (ScreenPoint{120, 90}));
  EXPECT_EQ(placement_->inner_size(), (PixelSize{600, 400}));
  // The wish was used up by that show.
  EXPECT_EQ(placement_->take_show_command(), SW_SHOW);
}

TEST_F(PlacementTest, DecorationsAndFullScreenComeAndGo) {
  ASSERT_TRUE(placement_->set_outer_position({60, 50}));
  ASSERT_TRUE(placement_->set_inner_size({500, 300}));
  RECT before{};
  // Taken before the decorations change, so the comparison at the end covers both round trips:
  // title bar off and on, then full-screen on and off.
  GetWindowRect(window_.get(), &before);

  ASSERT_TRUE(placement_->set_decorated(false));
  EXPECT_EQ(placement_->is_decorated(), false);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with 0 proves both are gone, and
  // comparing with WS_CAPTION proves both are back.
  EXPECT_EQ(GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_CAPTION, 0);
  ASSERT_TRUE(placement_->set_decorated(true));
  EXPECT_EQ(placement_->is_decorated(), true);
  EXPECT_EQ(GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);

  ShowWindow(window_.get(), SW_SHOW);
  ASSERT_TRUE(placement_->set_fullscreen(true));
  EXPECT_EQ(placement_->is_fullscreen(), true);
  EXPECT_EQ(placement_->is_decorated(), true);  // the wish, not the bare full-screen frame
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless the size is filled in first.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_.get(), MONITOR_DEFAULTTONEAREST), &monitor);
  RECT covering{};
  GetWindowRect(window_.get(), &covering);
  // Compared with rcMonitor, not rcWork: full-screen has to cover the taskbar's strip as well.
  EXPECT_TRUE(EqualRect(&covering, &monitor.rcMonitor));

  ASSERT_TRUE(placement_->set_fullscreen(false));
  EXPECT_EQ(placement_->is_fullscreen(), false);
  RECT after{};
  GetWindowRect(window_.get(), &after);
  EXPECT_TRUE(EqualRect(&after, &before));
  EXPECT_EQ(GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

}  // namespace
}  // namespace orvanta::windows_shell
