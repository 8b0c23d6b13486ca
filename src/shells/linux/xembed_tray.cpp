#include "shells/linux/xembed_tray.h"

#include <gdk/gdkx.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace orvanta::linux_shell {
namespace {

using Arrival = std::pair<void (*)(void*), void*>;

std::string tray_selection_name(GdkDisplay* display) {
  return "_NET_SYSTEM_TRAY_S" +
         std::to_string(gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display)));
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(native);
  if (event->type != ClientMessage) return GDK_FILTER_CONTINUE;
  GdkDisplay* display = gdk_display_get_default();
  if (event->xclient.message_type != gdk_x11_get_xatom_by_name_for_display(display, "MANAGER") ||
      static_cast<Atom>(event->xclient.data.l[1]) !=
          gdk_x11_get_xatom_by_name_for_display(display, tray_selection_name(display).c_str())) {
    return GDK_FILTER_CONTINUE;
  }
  const auto* arrival = static_cast<const Arrival*>(data);
  arrival->first(arrival->second);
  return GDK_FILTER_CONTINUE;
}

// One filter per watcher; the map owns what each filter is handed.
std::map<Arrival, std::unique_ptr<Arrival>>& watches() {
  static std::map<Arrival, std::unique_ptr<Arrival>> all;
  return all;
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

bool watch_xembed_tray(void (*arrived)(void* data), void* data) {
  if (!x11_display()) return false;
  const Arrival key{arrived, data};
  auto& slot = watches()[key];
  if (slot) return true;
  slot = std::make_unique<Arrival>(key);
  // A manager sends its announcement to the root window for StructureNotify listeners.
  GdkWindow* root = gdk_get_default_root_window();
  gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) |
                                                        GDK_STRUCTURE_MASK));
  gdk_window_add_filter(root, &on_root_event, slot.get());
  return true;
}

void unwatch_xembed_tray(void (*arrived)(void* data), void* data) {
  auto found = watches().find(Arrival{arrived, data});
  if (found == watches().end()) return;
  gdk_window_remove_filter(gdk_get_default_root_window(), &on_root_event, found->second.get());
  watches().erase(found);
}

}  // namespace orvanta::linux_shell
