/*
 * Finds out whether a tray manager holds the default screen's tray selection, now or later.
 * xembed_tray_present() asks the X server for the owner once, while XembedTrayWatch filters root
 * window events for a manager's announcement. Both build the selection name the same way.
 */
#include "shells/linux/xembed_tray.h"

#include <gdk/gdkx.h>

#include <string>
#include <utility>

namespace orvanta::linux_shell {
namespace {

// Screen 0 gives _NET_SYSTEM_TRAY_S0.
std::string tray_selection_name(GdkDisplay* display) {
  return "_NET_SYSTEM_TRAY_S" +
         std::to_string(gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display)));
}

}  // namespace

bool x11_display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

bool xembed_tray_present() {
  if (!x11_display()) return false;
  GdkDisplay* display = gdk_display_get_default();
  return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                            gdk_x11_get_xatom_by_name_for_display(
                                display, tray_selection_name(display).c_str())) != None;
}

std::unique_ptr<XembedTrayWatch> XembedTrayWatch::start(std::function<void()> arrived) {
  if (!x11_display()) return nullptr;
  std::unique_ptr<XembedTrayWatch> watch(new XembedTrayWatch(std::move(arrived)));
  // A manager sends its announcement to the root window for StructureNotify listeners.
  GdkWindow* root = gdk_get_default_root_window();
  // Added to the mask already set, so events GDK selected on the root window before keep coming.
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_STRUCTURE_MASK));
  gdk_window_add_filter(root, &XembedTrayWatch::on_root_event, watch.get());
  return watch;
}

XembedTrayWatch::~XembedTrayWatch() {
  // The filter holds a bare pointer to this object and is removed only by the same function and
  // data pair.
  gdk_window_remove_filter(gdk_get_default_root_window(), &XembedTrayWatch::on_root_event, this);
}

GdkFilterReturn XembedTrayWatch::on_root_event(GdkXEvent* native, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != ClientMessage) return GDK_FILTER_CONTINUE;
  GdkDisplay* display = gdk_display_get_default();
  // data.l[1] holds the selection taken; MANAGER messages for other selections are ignored.
  if (event->xclient.message_type == gdk_x11_get_xatom_by_name_for_display(display, "MANAGER") &&
      static_cast<Atom>(event->xclient.data.l[1]) ==
          gdk_x11_get_xatom_by_name_for_display(display, tray_selection_name(display).c_str())) {
    static_cast<XembedTrayWatch*>(self)->arrived_();
  }
  // Passed on even after a match, so other filters and GDK still see the message.
  return GDK_FILTER_CONTINUE;
}

}  // namespace orvanta::linux_shell
