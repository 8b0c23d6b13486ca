#include "base/main_window.h"

#include "base/names.h"

namespace orvanta {

void show_main_window(WindowShell& shell) {
  Window* window = shell.find_window(names::main_window);
  if (!window) return;
  (void)window->unminimise();
  (void)window->show();
  (void)window->focus();
}

}  // namespace orvanta
