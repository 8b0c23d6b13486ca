#include "base/quit.h"

namespace orvanta {

void Quitting::quit() {
  // First, so the close handler lets the window close during the exit.
  begin();
  window_shell_.exit(0);
}

}  // namespace orvanta
