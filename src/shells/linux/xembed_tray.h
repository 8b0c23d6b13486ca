// Kept apart from the rest of the shell: Xlib's headers define macros (Status, None) that
// collide with ordinary names.
#pragma once

namespace orvanta::linux_shell {

// True when an XEmbed system tray manager runs on the default screen (it owns the selection
// _NET_SYSTEM_TRAY_S<n>). False on Wayland and without a display.
bool xembed_tray_present();

// True when the default display is an X11 one: the only kind where a tray without a
// StatusNotifier host can fall back to an XEmbed icon.
bool x11_display();

// Calls `arrived(data)` on the main loop each time an XEmbed tray manager announces itself on
// the default screen (the MANAGER message it sends to the root window when it takes the
// selection), so a tray started after the application can still be used. Answers false, and
// watches nothing, where the display is not an X11 one. unwatch_xembed_tray takes the same two
// arguments.
bool watch_xembed_tray(void (*arrived)(void* data), void* data);
void unwatch_xembed_tray(void (*arrived)(void* data), void* data);

}  // namespace orvanta::linux_shell
