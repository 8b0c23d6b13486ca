#include "base/main_window.h"

namespace orvanta {

void show_main_window(WindowShell& shell) {
  Window* window = shell.find_window(main_window_label);
  if (!window) return;
  (void)window->unminimise();
  (void)window->show();
  (void)window->focus();
}

}  // namespace orvanta
