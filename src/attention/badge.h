// `set_badge`: shows the dashboard's unread count on the tray icon, in its tooltip and on the
// main window's task-bar entry.
#pragma once

#include <cstdint>
#include <string>

#include "base/shell.h"
#include "ports/window_shell.h"

namespace orvanta {

// The tray tooltip for `count`: the product name, followed by the full count when above 0.
std::string badge_tooltip(std::uint32_t count);

class Badge {
 public:
  Badge(Shell& shell, WindowShell& window_shell) : shell_(shell), window_shell_(window_shell) {}

  // Applies `count` unless it is the count already shown. Failures of the shell are ignored:
  // the stored count keeps the new value, so repeating a count never retries.
  void set_badge(std::uint32_t count);

 private:
  void update_tray(std::uint32_t count);
  void update_taskbar(std::uint32_t count);

  Shell& shell_;
  WindowShell& window_shell_;
};

}  // namespace orvanta
