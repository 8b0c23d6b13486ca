// Closing the main window hides it: the application lives on in the tray so notices keep
// arriving. The first time ever, a notification says where it went. Also the first-start
// rule for starting with the session.
#pragma once

#include <string_view>

#include "app/shell.h"
#include "platform/autostart.h"
#include "platform/folders.h"
#include "platform/notifier.h"
#include "platform/window_shell.h"

namespace orvanta {

inline constexpr std::string_view tray_hint_marker = "tray-hint";
inline constexpr std::string_view autostart_marker = "autostart-set";

class CloseToTray {
 public:
  CloseToTray(Shell& shell, WindowShell& window_shell, Notifier& notifier, Folders& folders)
      : shell_(shell), window_shell_(window_shell), notifier_(notifier), folders_(folders) {}

  // A close request of the window `label`; answers true to cancel it. Only the main window is
  // kept; once the application is quitting every close goes through.
  bool on_close_requested(std::string_view label);

 private:
  Shell& shell_;
  WindowShell& window_shell_;
  Notifier& notifier_;
  Folders& folders_;
};

// At the very first start for a user, switches starting with the session on. The marker is
// written before switching, so a failed switch is not retried and a user who later switched
// it off keeps it off.
void switch_autostart_on_first_start(Folders& folders, Autostart& autostart);

}  // namespace orvanta
