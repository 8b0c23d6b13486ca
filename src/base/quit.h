// The one way the application ends on purpose: the tray's quit, a desktop session ending, a
// close with no tray to come back from, an accepted update.
#pragma once

#include "base/shell.h"
#include "ports/window_shell.h"

namespace orvanta {

// Sets `quitting` first, so the close handler lets the window close during the exit, then
// asks the shell to end the loop with status 0. The shell's exit work (saving the window's
// place) runs as the loop ends.
void quit_application(Shell& shell, WindowShell& window_shell);

}  // namespace orvanta
