// The notification-area icon through Shell_NotifyIconW. Each icon has a hidden top-level
// window of its own that receives the icon's mouse messages, its menu's commands and
// Explorer's "TaskbarCreated" broadcast (a message-only window would never see the broadcast),
// after which the icon is added again: an Explorer restart forgets every icon.
//
// The icon reports what happens and decides nothing: every mouse event goes to on_event, every
// chosen menu item to on_menu. It only opens its menu on a right-button release, as the
// system's own icons do. Everything runs on the thread that created the icon (the loop thread).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ports/app_events.h"
#include "ports/tray.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class Win32TrayIcon final : public Tray {
 public:
  struct Callbacks {
    std::function<void(std::string_view item_id)> on_menu;
    std::function<void(const TrayEvent& event)> on_event;
  };

  // Creates the window and the menu and adds the icon. A notification area that refuses the
  // icon is no error: has_host() then answers false, and the icon is added when Explorer
  // announces itself.
  static Result<std::unique_ptr<Win32TrayIcon>> create(const TraySpec& spec, Callbacks callbacks);
  ~Win32TrayIcon() override;
  Win32TrayIcon(const Win32TrayIcon&) = delete;
  Win32TrayIcon& operator=(const Win32TrayIcon&) = delete;

  Status set_icon(const RgbaImage& image) override;
  Status set_tooltip(const std::string& text) override;
  Status set_checked(const std::string& item_id, bool checked) override;
  bool has_host() override { return added_; }

  // A balloon from the icon (Windows 10 and 11 show it as a notification of the icon's
  // program). `text` must not be empty: an empty text removes the balloon instead.
  Status show_balloon(const std::string& title, const std::string& text);

  const std::string& id() const { return id_; }
  HWND window() const { return window_.get(); }
  HMENU menu() const { return menu_.get(); }
  // The message the icon's mouse events arrive with, and the one Explorer broadcasts.
  static UINT callback_message();
  static UINT taskbar_created_message();

 private:
  Win32TrayIcon(std::string id, Callbacks callbacks)
      : id_(std::move(id)), callbacks_(std::move(callbacks)) {}
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_icon_message(UINT event, POINT anchor);
  void open_menu(POINT at);
  Status build_menu(const std::vector<TrayMenuItem>& items);
  NOTIFYICONDATAW icon_data(UINT flags) const;
  bool add();

  std::string id_;
  Callbacks callbacks_;
  UniqueWindow window_;
  UniqueMenu menu_;
  UniqueIcon icon_;
  std::wstring tooltip_;
  std::vector<std::string> command_ids_;  // menu command k + 1 is item id command_ids_[k]
  bool added_ = false;
  // The shell speaks version 4 to us: keyboard selection, the menu key and the icon's position.
  bool version_4_ = false;
  bool right_to_left_ = false;  // the menu's labels read right to left
};

}  // namespace orvanta::windows_shell
