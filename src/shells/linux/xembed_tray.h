// Kept apart from the rest of the shell: Xlib's headers define macros (Status, None) that
// collide with ordinary names.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <utility>

namespace orvanta::linux_shell {

// True when an XEmbed system tray manager runs on the default screen (it owns the selection
// _NET_SYSTEM_TRAY_S<n>). False on Wayland and without a display.
bool xembed_tray_present();

// True when the default display is an X11 one: the only kind where a tray without a
// StatusNotifier host can fall back to an XEmbed icon.
bool x11_display();

// Runs `arrived` on the main loop each time an XEmbed tray manager announces itself on the
// default screen (the MANAGER message it sends to the root window when it takes the selection),
// so a tray started after the application can still be used, until the watch is destroyed.
class XembedTrayWatch {
 public:
  // Null where the display is not an X11 one.
  static std::unique_ptr<XembedTrayWatch> start(std::function<void()> arrived);
  ~XembedTrayWatch();
  XembedTrayWatch(const XembedTrayWatch&) = delete;
  XembedTrayWatch& operator=(const XembedTrayWatch&) = delete;

 private:
  explicit XembedTrayWatch(std::function<void()> arrived) : arrived_(std::move(arrived)) {}
  static GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent* event, gpointer self);

  std::function<void()> arrived_;
};

}  // namespace orvanta::linux_shell
