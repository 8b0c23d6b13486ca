// Closing the main window hides it: the application lives on in the tray so notices keep
// arriving. The first time ever, a notification says where it went.
#pragma once

#include <string_view>

#include "base/quit.h"
#include "ports/folders.h"
#include "ports/notifier.h"
#include "ports/window_shell.h"

namespace orvanta {

inline constexpr std::string_view tray_hint_marker = "tray-hint";

class CloseToTray {
 public:
  CloseToTray(Quitting& quitting, WindowShell& window_shell, Notifier& notifier, Folders& folders)
      : quitting_(quitting), window_shell_(window_shell), notifier_(notifier), folders_(folders) {}

  // A close request of the window `label`; answers true to cancel it. Only the main window is
  // kept; once the application is quitting every close goes through.
  bool on_close_requested(std::string_view label);

 private:
  Quitting& quitting_;
  WindowShell& window_shell_;
  Notifier& notifier_;
  Folders& folders_;
};

}  // namespace orvanta
