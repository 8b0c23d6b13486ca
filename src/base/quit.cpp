#include "base/quit.h"

namespace orvanta {

void quit_application(Shell& shell, WindowShell& window_shell) {
  shell.quitting.store(true);
  window_shell.exit(0);
}

}  // namespace orvanta
