// The tray icon in the notification area (wine's, on the session's display), its menu and
// events, the balloon notices from it, and the taskbar helpers.
#include "shells/windows/tray_win32.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include "shells/windows/notifier_balloon.h"
#include "shells/windows/taskbar_attention.h"

namespace orvanta::windows_shell {
namespace {

// Gives every pixel the same opaque colour, four bytes each: size 32 makes 32 * 32 * 4 = 4096
// bytes. Widening `size` to std::size_t first keeps the product out of 32-bit arithmetic.
RgbaImage square(std::uint32_t size) {
  RgbaImage image{size, size, std::vector<std::uint8_t>(std::size_t{size} * size * 4)};
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = 237, image.pixels[i + 1] = 66, image.pixels[i + 2] = 69,
    image.pixels[i + 3] = 255;
  }
  return image;
}

// Whether the notification area still holds the icon of `window`: only an existing icon can
// be modified.
bool icon_present(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  // The shell finds an icon by its window and number together, so this must be the number the tray
  // registers with. With NIF_TIP and a zeroed struct, a successful probe also blanks the icon's
  // tooltip.
  data.uID = 1;
  data.uFlags = NIF_TIP;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

// The type flags of the menu's item at `position`.
UINT menu_type(HMENU menu, int position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  // TRUE makes `position` an index, not a command number. A failed lookup fails the test but still
  // returns 0, which reads as "no flags".
  EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << position;
  return info.fType;
}

// Each test gets a fresh icon whose two callbacks append to `menu` and `events`, so a test sends
// messages to the tray's window and then compares those lists.
struct TrayFixture : ::testing::Test {
  void SetUp() override {
    // The spec holds only a pointer to this image, so it has to outlive the call to create().
    const RgbaImage image = square(32);
    TraySpec spec{.id = "main",
                  .tooltip = "Orvanta Studio",
                  .menu = {{TrayMenuItem::Kind::plain, "open", "فتح Orvanta Studio"},
                           {TrayMenuItem::Kind::check, "autostart", "التشغيل مع بدء Windows", true},
                           {TrayMenuItem::Kind::separator, "", ""},
                           {TrayMenuItem::Kind::plain, "quit", "إنهاء"}},
                  .image = &image};
    auto created =
        Win32TrayIcon::create(spec, {[this](std::string_view id) { menu.emplace_back(id); },
                                     [this](const TrayEvent& e) { events.push_back(e); }});
    // A fatal failure in SetUp keeps the test body from running, so the tests can use `tray`
    // without a null check.
    ASSERT_TRUE(created) << created.error().message;
    tray = std::move(*created);
  }
  // Plays the shell's part: wParam is the icon's number, lParam the mouse message. SendMessageW
  // returns only once the window has handled it, so `events` can be checked at once without a
  // message loop.
  void mouse(UINT message) {
    SendMessageW(tray->window(), Win32TrayIcon::callback_message(), 1,
                 static_cast<LPARAM>(message));
  }

  std::unique_ptr<Win32TrayIcon> tray;
  std::vector<std::string> menu;
  std::vector<TrayEvent> events;
};

TEST_F(TrayFixture, IsAddedAndRemoved) {
  ASSERT_TRUE(tray->has_host()) << "the notification area refused the icon";
  // Kept because `tray` is null after the reset, while the last probe still needs the handle.
  const HWND window = tray->window();
  EXPECT_TRUE(icon_present(window));
  EXPECT_TRUE(tray->set_icon(square(16)));
  EXPECT_TRUE(tray->set_tooltip("Orvanta Studio · 12"));
  tray.reset();
  EXPECT_FALSE(icon_present(window));
}

TEST_F(TrayFixture, ComesBackWhenExplorerRestarts) {
  ASSERT_TRUE(tray->has_host());
  // Explorer forgets every icon when it restarts, then broadcasts "TaskbarCreated".
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = tray->window();
  data.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  // Proves the icon is really gone, so that finding it below can only be the work of the message
  // handler.
  EXPECT_FALSE(icon_present(tray->window()));
  SendMessageW(tray->window(), Win32TrayIcon::taskbar_created_message(), 0, 0);
  EXPECT_TRUE(icon_present(tray->window()));
}

TEST_F(TrayFixture, MenuHasItsItemsAndItsCheckMark) {
  HMENU m = tray->menu();
  // Must be fatal: for a missing item GetMenuState answers -1, which has all bits set and would
  // pass the flag checks below.
  ASSERT_EQ(GetMenuItemCount(m), 4);
  EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(m, 2, MF_BYPOSITION) & MF_SEPARATOR);
  wchar_t label[64] = {};
  GetMenuStringW(m, 3, label, 64, MF_BYPOSITION);
  EXPECT_STREQ(label, L"إنهاء");
  for (int i = 0; i < 4; ++i) {  // laid out right to left, as its Arabic labels read
    EXPECT_EQ(menu_type(m, i) & (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY),
              UINT{MFT_RIGHTORDER | MFT_RIGHTJUSTIFY})
        << i;
  }
  ASSERT_TRUE(tray->set_checked("autostart", false));
  EXPECT_FALSE(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED);
  ASSERT_TRUE(tray->set_checked("autostart", true));
  EXPECT_TRUE(GetMenuState(m, 1, MF_BYPOSITION) & MF_CHECKED);
  // An id that no item has is refused.
  EXPECT_FALSE(tray->set_checked("nothing", true));
}

TEST_F(TrayFixture, ReportsMenuChoicesAndMouseEvents) {
  // The menu's commands, as TrackPopupMenu delivers them.
  for (WPARAM command : {1, 2, 3, 9}) SendMessageW(tray->window(), WM_COMMAND, command, 0);
  EXPECT_EQ(menu, (std::vector<std::string>{"open", "autostart", "quit"}));

  mouse(WM_LBUTTONDOWN);
  mouse(WM_LBUTTONUP);
  mouse(WM_LBUTTONDBLCLK);
  mouse(WM_MOUSEMOVE);
  mouse(NIN_SELECT);     // follows the release already reported
  mouse(NIN_KEYSELECT);  // Enter or space on the focused icon: the primary gesture
  // Six messages give five events, as NIN_SELECT adds none. The count is fatal because the
  // indexing below relies on it.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].state, TrayEvent::State::down);
  EXPECT_EQ(events[1].kind, TrayEvent::Kind::click);
  EXPECT_EQ(events[1].button, TrayEvent::Button::left);
  EXPECT_EQ(events[1].state, TrayEvent::State::up);
  EXPECT_EQ(events[2].kind, TrayEvent::Kind::double_click);
  EXPECT_EQ(events[3].kind, TrayEvent::Kind::move);
  EXPECT_EQ(events[4].kind, TrayEvent::Kind::click);
  EXPECT_EQ(events[4].button, TrayEvent::Button::left);
  EXPECT_EQ(events[4].state, TrayEvent::State::up);
}

// The label starts with digits, which have no strong direction of their own; with Latin letters
// after them, neither right-to-left flag may be set.
TEST(TrayMenu, ALeftToRightMenuKeepsItsOrder) {
  TraySpec spec{.id = "main",
                .tooltip = "t",
                .menu = {{TrayMenuItem::Kind::plain, "open", "123 Open"}},
                .image = nullptr};
  auto tray = Win32TrayIcon::create(spec, {});
  ASSERT_TRUE(tray) << tray.error().message;
  EXPECT_EQ(menu_type((*tray)->menu(), 0) & (MFT_RIGHTORDER | MFT_RIGHTJUSTIFY), 0u);
}

TEST_F(TrayFixture, NoticesAreBalloonsOfTheIcon) {
  ASSERT_TRUE(tray->has_host());
  BalloonNotifier notifier([this] { return tray.get(); });
  // The balloon's text field holds 256 wide characters including the terminator, so 400 cannot fit
  // whole; the notice must be shown all the same.
  EXPECT_TRUE(notifier.show({"رسالة جديدة", std::string(400, 'x')}));
  EXPECT_TRUE(notifier.show({"عنوان فقط", std::nullopt}));
  // The cast gives the lambda a pointer return type instead of nullptr_t.
  BalloonNotifier without_icon([] { return static_cast<Win32TrayIcon*>(nullptr); });
  auto shown = without_icon.show({"t", std::nullopt});
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error().code, "no-tray");
}

TEST(TaskbarAttention, FlashesAndSetsTheOverlayOfAWindow) {
  HWND window = CreateWindowExW(0, L"STATIC", L"Orvanta test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0,
                                0, 200, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(flash_taskbar_button(window));
  EXPECT_FALSE(flash_taskbar_button(nullptr));
  auto overlay = TaskbarOverlay::create();
  if (overlay) {
    const RgbaImage badge = square(32);
    EXPECT_TRUE(overlay->set(window, &badge, "Orvanta Studio · 3"));
    // A null image with an empty description must be accepted as well, after a badge has been set.
    EXPECT_TRUE(overlay->set(window, nullptr, ""));
  } else {
    // Not fatal, so the window below is still destroyed.
    ADD_FAILURE() << overlay.error().message;
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace orvanta::windows_shell
