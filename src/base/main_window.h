// `show_main_window`: brings the main window to the user, from the tray, a second start or a
// finished sign-in.
#pragma once

#include "ports/window_shell.h"

namespace orvanta {

// Un-minimises, shows and focuses the window labelled "main". Each step is tried even when an
// earlier one failed, and each failure is logged. Does nothing when there is no such window.
void show_main_window(WindowShell& shell);

}  // namespace orvanta
