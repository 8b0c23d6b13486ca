#include "shells/windows/notifier_balloon.h"

namespace orvanta::windows_shell {

Status BalloonNotifier::show(const Notification& notification) {
  Win32TrayIcon* icon = find_icon_ ? find_icon_() : nullptr;
  if (!icon) return fail("no-tray", "there is no tray icon to show the notification from");
  // A balloon without text is taken as a request to remove the balloon, so a notification of
  // a title alone carries a single space as its text.
  const std::string text =
      notification.body && !notification.body->empty() ? *notification.body : " ";
  return icon->show_balloon(notification.title, text);
}

}  // namespace orvanta::windows_shell
