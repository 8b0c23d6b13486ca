#include "shells/linux/window_activation.h"

#include <cstdlib>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "instance/handover_frame.h"

namespace orvanta::linux_shell {
namespace {

#ifdef GDK_WINDOWING_WAYLAND
bool on_wayland(GdkDisplay* display) { return GDK_IS_WAYLAND_DISPLAY(display); }
#else
bool on_wayland(GdkDisplay*) { return false; }
#endif

}  // namespace

std::string activation_token_from_environment() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    const std::string token(value);
    return token.size() <= max_activation_token_bytes ? token : std::string();
  }
  return {};
}

void present_with_token(GtkWindow* window, const std::string& token) {
  if (!token.empty()) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (on_wayland(display)) {
#ifdef GDK_WINDOWING_WAYLAND
      // GDK hands this token to xdg_activation_v1.activate at the next focus request.
      gdk_wayland_display_set_startup_notification_id(display, token.c_str());
#endif
    } else {
      // On X11 this takes the launch's user time from the id (so the window manager sees a
      // fresh request, not a stolen focus) and completes the launch's startup notification.
      gtk_window_set_startup_id(window, token.c_str());
    }
  }
  gtk_window_present(window);
}

void finish_unused_token(const std::string& token) {
  if (token.empty()) return;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || on_wayland(display)) return;  // an unused xdg-activation token just expires
  gdk_notify_startup_complete_with_id(token.c_str());
}

}  // namespace orvanta::linux_shell
