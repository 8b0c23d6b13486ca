// Notifications as balloons of the application's tray icon, which Windows 10 and 11 show as
// notifications of the program. A toast attributed to the app's user model id would need the
// WinRT notification interfaces, which mingw-w64's headers do not declare, and a Start-menu
// shortcut carrying that id (the installer's part); the balloon needs neither.
#pragma once

#include <functional>

#include "ports/notifier.h"
#include "shells/windows/tray_win32.h"

namespace orvanta::windows_shell {

class BalloonNotifier final : public Notifier {
 public:
  // `find_icon` answers the tray icon to show balloons from, or nullptr while there is none.
  explicit BalloonNotifier(std::function<Win32TrayIcon*()> find_icon)
      : find_icon_(std::move(find_icon)) {}
  Status show(const Notification& notification) override;

 private:
  std::function<Win32TrayIcon*()> find_icon_;
};

}  // namespace orvanta::windows_shell
