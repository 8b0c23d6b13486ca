#include "shells/windows/tray_win32.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "base/edge.h"
#include "base/text_direction.h"
#include "shells/windows/icon.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_class.h"

namespace orvanta::windows_shell {
namespace {

constexpr wchar_t window_class[] = L"orvanta-tray-icon";
constexpr UINT icon_uid = 1;  // one icon per window

std::optional<TrayEvent> event_for(UINT mouse_message) {
  using Kind = TrayEvent::Kind;
  using Button = TrayEvent::Button;
  using State = TrayEvent::State;
  switch (mouse_message) {
    case WM_LBUTTONDOWN:
      return TrayEvent{Kind::click, Button::left, State::down};
    case WM_LBUTTONUP:
      return TrayEvent{Kind::click, Button::left, State::up};
    case WM_LBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::left, State::up};
    case WM_RBUTTONDOWN:
      return TrayEvent{Kind::click, Button::right, State::down};
    case WM_RBUTTONUP:
      return TrayEvent{Kind::click, Button::right, State::up};
    case WM_RBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::right, State::up};
    case WM_MBUTTONDOWN:
      return TrayEvent{Kind::click, Button::middle, State::down};
    case WM_MBUTTONUP:
      return TrayEvent{Kind::click, Button::middle, State::up};
    case WM_MBUTTONDBLCLK:
      return TrayEvent{Kind::double_click, Button::middle, State::up};
    case WM_MOUSEMOVE:
      return TrayEvent{Kind::move, Button::left, State::up};
    default:
      return std::nullopt;
  }
}

}  // namespace

UINT Win32TrayIcon::callback_message() { return WM_APP + 2; }

UINT Win32TrayIcon::taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

Result<std::unique_ptr<Win32TrayIcon>> Win32TrayIcon::create(const TraySpec& spec,
                                                             Callbacks callbacks) {
  if (!register_plain_window_class(window_class, window_procedure))
    return fail_last_error("tray", "RegisterClassExW (tray)");
  std::unique_ptr<Win32TrayIcon> icon(new Win32TrayIcon(spec.id, std::move(callbacks)));
  icon->window_.reset(CreateWindowExW(0, window_class, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), icon.get()));
  if (!icon->window_) return fail_last_error("tray", "CreateWindowExW (tray)");
  // An elevated process would otherwise not receive Explorer's broadcast.
  ChangeWindowMessageFilterEx(icon->window_.get(), taskbar_created_message(), MSGFLT_ALLOW,
                              nullptr);
  if (auto built = icon->build_menu(spec.menu); !built) return std::unexpected(built.error());
  icon->tooltip_ = to_wide(spec.tooltip);
  // An image that cannot become an icon leaves the icon without one; it is still created.
  if (spec.image) {
    if (auto image = make_icon(*spec.image)) icon->icon_ = std::move(*image);
  }
  icon->add();
  return icon;
}

Win32TrayIcon::~Win32TrayIcon() {
  if (added_) {
    NOTIFYICONDATAW data = icon_data(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

Status Win32TrayIcon::build_menu(const std::vector<TrayMenuItem>& items) {
  menu_.reset(CreatePopupMenu());
  if (!menu_) return fail_last_error("tray", "CreatePopupMenu");
  // The menu runs the way its first label with a strong direction reads, whatever the locale:
  // items right-ordered (check mark on the right) and right-aligned, and tracked mirrored.
  right_to_left_ = menu_direction(items) == TextDirection::right_to_left;
  const UINT order = right_to_left_ ? MFT_RIGHTORDER | MFT_RIGHTJUSTIFY : 0;
  for (const auto& item : items) {
    BOOL appended;
    if (item.kind == TrayMenuItem::Kind::separator) {
      appended = AppendMenuW(menu_.get(), MF_SEPARATOR | order, 0, nullptr);
    } else {
      command_ids_.push_back(item.id);
      const UINT flags = MF_STRING | order |
                         (item.kind == TrayMenuItem::Kind::check && item.checked ? MF_CHECKED : 0);
      appended = AppendMenuW(menu_.get(), flags, command_ids_.size(), to_wide(item.label).c_str());
    }
    if (!appended) return fail_last_error("tray", "AppendMenuW");
  }
  return {};
}

NOTIFYICONDATAW Win32TrayIcon::icon_data(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_.get();
  data.uID = icon_uid;
  data.uFlags = flags;
  return data;
}

bool Win32TrayIcon::add() {
  NOTIFYICONDATAW data = icon_data(NIF_MESSAGE | NIF_TIP | (icon_ ? NIF_ICON : 0));
  data.uCallbackMessage = callback_message();
  data.hIcon = icon_.get();
  copy_to_field(data.szTip, tooltip_);
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  // Version 4 tells selection by keyboard apart from the mouse and where the icon is, so the
  // keyboard can show the window and the menu opens at the icon. A shell that refuses it keeps
  // the old messages, and the menu opens at the pointer on the right button's release.
  if (added_) {
    data.uVersion = NOTIFYICON_VERSION_4;
    version_4_ = Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
  }
  return added_;
}

Status Win32TrayIcon::set_icon(const RgbaImage& image) {
  auto made = make_icon(image);
  if (!made) return std::unexpected(made.error());
  icon_ = std::move(*made);
  if (!added_) return {};  // shown with the icon once Explorer takes it
  NOTIFYICONDATAW data = icon_data(NIF_ICON);
  data.hIcon = icon_.get();
  if (!Shell_NotifyIconW(NIM_MODIFY, &data))
    return fail_last_error("tray", "Shell_NotifyIconW (icon)");
  return {};
}

Status Win32TrayIcon::set_tooltip(const std::string& text) {
  tooltip_ = to_wide(text);
  if (!added_) return {};
  NOTIFYICONDATAW data = icon_data(NIF_TIP);
  copy_to_field(data.szTip, tooltip_);
  if (!Shell_NotifyIconW(NIM_MODIFY, &data))
    return fail_last_error("tray", "Shell_NotifyIconW (tooltip)");
  return {};
}

Status Win32TrayIcon::set_checked(const std::string& item_id, bool checked) {
  const auto found = std::ranges::find(command_ids_, item_id);
  if (found == command_ids_.end()) return fail("no-item", "the tray menu has no item " + item_id);
  const auto command = static_cast<UINT>(found - command_ids_.begin() + 1);
  if (CheckMenuItem(menu_.get(), command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)) ==
      static_cast<DWORD>(-1))
    return fail("no-item", "the tray menu lost its item " + item_id);
  return {};
}

Status Win32TrayIcon::show_balloon(const std::string& title, const std::string& text) {
  if (!added_) return fail("no-tray", "the notification area has not taken the icon");
  NOTIFYICONDATAW data = icon_data(NIF_INFO);
  copy_to_field(data.szInfoTitle, to_wide(title));
  copy_to_field(data.szInfo, to_wide(text));
  data.dwInfoFlags = NIIF_NONE;
  if (!Shell_NotifyIconW(NIM_MODIFY, &data))
    return fail_last_error("notify", "Shell_NotifyIconW (balloon)");
  return {};
}

LRESULT CALLBACK Win32TrayIcon::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32TrayIcon*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == callback_message() || message == taskbar_created_message() ||
               message == WM_COMMAND)) {
    LRESULT result = 0;
    at_edge("tray icon", [&] { result = self->on_message(message, wparam, lparam); });
    return result;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32TrayIcon::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_message()) {
    add();
  } else if (message == WM_COMMAND) {
    const std::size_t command = LOWORD(wparam);
    if (command >= 1 && command <= command_ids_.size() && callbacks_.on_menu)
      callbacks_.on_menu(command_ids_[command - 1]);
  } else {
    // Version 4 puts the icon's position (the anchor for a menu) in wparam; before it, wparam
    // is the icon's id and the pointer is the only position there is.
    POINT anchor{};
    if (version_4_) {
      anchor = {GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
    } else {
      GetCursorPos(&anchor);
    }
    on_icon_message(static_cast<UINT>(LOWORD(lparam)), anchor);
  }
  return 0;
}

void Win32TrayIcon::on_icon_message(UINT event, POINT anchor) {
  // Enter or space on the focused icon selects it as the left click does: the window shows.
  // (NIN_SELECT, which follows the mouse's release, is left out: the release was reported.)
  if (event == NIN_KEYSELECT) event = WM_LBUTTONUP;
  if (const auto tray_event = event_for(event); tray_event && callbacks_.on_event)
    callbacks_.on_event(*tray_event);
  // Version 4 asks for the menu with WM_CONTEXTMENU, by the right button or the menu key.
  if (event == (version_4_ ? WM_CONTEXTMENU : WM_RBUTTONUP)) open_menu(anchor);
}

void Win32TrayIcon::open_menu(POINT at) {
  // The menu closes when the user clicks elsewhere only if its window is in the foreground,
  // and only after one more message reaches that window afterwards.
  SetForegroundWindow(window_.get());
  const UINT flags =
      TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY | (right_to_left_ ? TPM_LAYOUTRTL : 0);
  const BOOL command = TrackPopupMenuEx(menu_.get(), flags, at.x, at.y, window_.get(), nullptr);
  PostMessageW(window_.get(), WM_NULL, 0, 0);
  // The keyboard focus goes back to the notification area, where a keyboard user left it; a
  // chosen command that shows the window then takes it from there.
  NOTIFYICONDATAW data = icon_data(0);
  Shell_NotifyIconW(NIM_SETFOCUS, &data);
  if (command > 0) PostMessageW(window_.get(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

}  // namespace orvanta::windows_shell
