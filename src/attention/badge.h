// `set_badge`: shows the dashboard's unread count on the tray icon, in its tooltip and on the
// main window's task-bar entry.
#pragma once

#include <cstdint>
#include <string>

#include "ports/window_shell.h"

namespace orvanta {

// The tray tooltip for `count`: the product name, followed by the full count when above 0.
std::string badge_tooltip(std::uint32_t count);

class Badge {
 public:
  explicit Badge(WindowShell& window_shell) : window_shell_(window_shell) {}

  // Applies `count` unless it is the count already shown. Failures of the shell are logged;
  // the stored count keeps the new value, so repeating a count never retries.
  void set_badge(std::uint32_t count);
  // The count last applied; 0 before the first.
  std::uint32_t shown() const { return shown_; }

 private:
  void update_tray(std::uint32_t count);
  void update_taskbar(std::uint32_t count);

  WindowShell& window_shell_;
  std::uint32_t shown_ = 0;  // set from page commands on the loop thread only
};

}  // namespace orvanta
