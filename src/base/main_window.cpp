/*
 * Looks the window up afresh on each call and returns nothing, so callers cannot tell a missing
 * window from success.
 */
#include "base/main_window.h"

#include "base/log.h"
#include "base/names.h"

namespace orvanta {

void show_main_window(WindowShell& shell) {
  Window* window = shell.find_window(names::main_window);
  if (!window) return;
  logged("window", "unminimising", window->unminimise());
  logged("window", "showing", window->show());
  logged("window", "focusing", window->focus());
}

}  // namespace orvanta
