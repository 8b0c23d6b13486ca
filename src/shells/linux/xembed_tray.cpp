#include "shells/linux/xembed_tray.h"

#include <gdk/gdkx.h>

#include <string>

namespace orvanta::linux_shell {

bool x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

bool xembed_tray_present() {
  if (!x11_display()) return false;
  GdkDisplay* display = gdk_display_get_default();
  const int screen = gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display));
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                            gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
}

}  // namespace orvanta::linux_shell
