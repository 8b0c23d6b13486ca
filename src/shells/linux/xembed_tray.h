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

}  // namespace orvanta::linux_shell
