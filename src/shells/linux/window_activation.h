// Bringing the main window forward for a second start. Desktops with focus-stealing prevention
// (X11 window managers, Wayland compositors) give the focus only to a window that presents the
// launch's token: the startup id (X11, DESKTOP_STARTUP_ID) or the xdg-activation token
// (Wayland, XDG_ACTIVATION_TOKEN) that the launcher put into the second start's environment.
// The second start passes it along with its arguments, and the running instance presents its
// window with it.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace orvanta::linux_shell {

// The activation token in this process's environment, or "" (too long counts as none).
std::string activation_token_from_environment();

// Presents `window`, with `token` when there is one.
void present_with_token(GtkWindow* window, const std::string& token);

// A token nobody presented a window with: tells the launcher the start is over, so its busy
// feedback ends now rather than at its time-out.
void finish_unused_token(const std::string& token);

}  // namespace orvanta::linux_shell
