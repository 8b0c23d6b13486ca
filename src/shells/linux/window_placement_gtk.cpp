#include "shells/linux/window_placement_gtk.h"

#include <algorithm>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "base/edge.h"

namespace orvanta::linux_shell {
namespace {

std::unexpected<Error> gone() { return fail("window", "the window is gone"); }

}  // namespace

GtkPlacement::GtkPlacement(GtkWindow* window, WebKitWebView* web_view, Listener listener)
    : window_(window), web_view_(web_view), listener_(std::move(listener)) {
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "map", G_CALLBACK(on_map), this);
  g_signal_connect(web_view_, "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), this);
  g_signal_connect(web_view_, "leave-fullscreen", G_CALLBACK(on_leave_fullscreen), this);
}

GtkPlacement::~GtkPlacement() { detach(); }

void GtkPlacement::detach() {
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  if (web_view_) g_signal_handlers_disconnect_by_data(web_view_, this);
  window_ = nullptr;
  web_view_ = nullptr;
}

bool GtkPlacement::mapped() const { return gtk_widget_get_mapped(GTK_WIDGET(window_)); }

int GtkPlacement::scale() const {
  return std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_)));
}

bool GtkPlacement::can_place() const {
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_)))) return false;
#endif
  return true;
}

PixelSize GtkPlacement::live_size() const {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  return {static_cast<std::uint32_t>(std::max(0, width * scale())),
          static_cast<std::uint32_t>(std::max(0, height * scale()))};
}

ScreenPoint GtkPlacement::live_position() const {
  if (!can_place()) return {};
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);  // the frame's corner, with the default gravity
  return {x * scale(), y * scale()};
}

bool GtkPlacement::has_state(GdkWindowState flag) const {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk_window && (gdk_window_get_state(gdk_window) & flag) != 0;
}

Result<PixelSize> GtkPlacement::inner_size() {
  if (!window_) return gone();
  if (!mapped() && offscreen_.size) return *offscreen_.size;
  return live_size();
}

Result<ScreenPoint> GtkPlacement::outer_position() {
  if (!window_) return gone();
  if (!mapped() && offscreen_.position) return *offscreen_.position;
  return live_position();
}

Result<bool> GtkPlacement::is_maximised() {
  if (!window_) return gone();
  if (!mapped()) return offscreen_.maximised;
  return static_cast<bool>(gtk_window_is_maximized(window_));
}

Result<bool> GtkPlacement::is_minimised() {
  if (!window_) return gone();
  if (!mapped()) return offscreen_.minimised;
  return has_state(GDK_WINDOW_STATE_ICONIFIED);
}

Result<bool> GtkPlacement::is_decorated() {
  if (!window_) return gone();
  return static_cast<bool>(gtk_window_get_decorated(window_));
}

Result<bool> GtkPlacement::is_fullscreen() {
  if (!window_) return gone();
  if (!mapped()) return offscreen_.fullscreen;
  return has_state(GDK_WINDOW_STATE_FULLSCREEN);
}

Result<bool> GtkPlacement::is_page_fullscreen() {
  if (!window_) return gone();
  return page_fullscreen_;
}

Status GtkPlacement::set_decorated(bool decorated) {
  if (!window_) return gone();
  gtk_window_set_decorated(window_, decorated);
  return {};
}

Status GtkPlacement::set_outer_position(ScreenPoint position) {
  if (!window_) return gone();
  if (!can_place()) return {};  // the compositor places windows
  if (!mapped()) offscreen_.position = position;
  // Before the window is first shown this is where it will appear; GTK's centring yields to it.
  gtk_window_move(window_, position.x / scale(), position.y / scale());
  return {};
}

Status GtkPlacement::set_inner_size(PixelSize size) {
  if (!window_) return gone();
  const auto logical = [this](std::uint32_t n) {
    return static_cast<int>(
        std::clamp<std::uint32_t>(n / static_cast<std::uint32_t>(scale()), 1, 1u << 15));
  };
  if (!mapped()) offscreen_.size = size;
  gtk_window_resize(window_, logical(size.width), logical(size.height));
  return {};
}

Status GtkPlacement::maximise() {
  if (!window_) return gone();
  if (!mapped()) offscreen_.maximised = true;
  gtk_window_maximize(window_);
  return {};
}

Status GtkPlacement::set_fullscreen(bool fullscreen) {
  if (!window_) return gone();
  if (!mapped()) offscreen_.fullscreen = fullscreen;
  if (fullscreen) {
    gtk_window_fullscreen(window_);
  } else {
    gtk_window_unfullscreen(window_);
  }
  return {};
}

Result<std::vector<Monitor>> GtkPlacement::monitors() {
  if (!window_) return gone();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  if (!display) return fail("monitors", "no display");
  std::vector<Monitor> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    const int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
    const auto physical = [s](const GdkRectangle& r) {
      return MonitorArea{r.x * s, r.y * s, static_cast<std::uint32_t>(std::max(0, r.width * s)),
                         static_cast<std::uint32_t>(std::max(0, r.height * s))};
    };
    GdkRectangle whole{}, work{};
    gdk_monitor_get_geometry(monitor, &whole);
    // From the window manager's _NET_WORKAREA on X11; the whole monitor where it names none.
    gdk_monitor_get_workarea(monitor, &work);
    monitors.push_back({physical(whole), physical(work)});
  }
  return monitors;
}

void GtkPlacement::before_hide() {
  if (!window_ || !mapped()) return;
  // Still the state on screen: GTK forgets the place once the window is unmapped.
  Offscreen state;
  state.size = live_size();
  state.position = live_position();
  state.maximised = gtk_window_is_maximized(window_);
  state.minimised = has_state(GDK_WINDOW_STATE_ICONIFIED);
  state.fullscreen = has_state(GDK_WINDOW_STATE_FULLSCREEN);
  offscreen_ = state;
}

void GtkPlacement::before_show() {
  if (!window_ || mapped()) return;
  // GTK would centre the window again. It comes back at its normal place and size; a window
  // hidden while maximised comes back maximised over them (GTK keeps that state itself), so
  // leaving the maximised state still returns it there.
  if (normal_position_ && can_place()) {
    gtk_window_move(window_, normal_position_->x / scale(), normal_position_->y / scale());
  }
  if (normal_size_) {
    gtk_window_resize(window_, std::max(1, static_cast<int>(normal_size_->width) / scale()),
                      std::max(1, static_cast<int>(normal_size_->height) / scale()));
  }
}

void GtkPlacement::report_changes() {
  if (!window_ || !mapped()) return;
  // GTK sends a configure event for every change, and sometimes for none: only real changes
  // are moves and resizes.
  if (auto position = live_position(); position != reported_position_) {
    reported_position_ = position;
    listener_.moved(position);
  }
  if (auto size = live_size(); size != reported_size_) {
    reported_size_ = size;
    listener_.resized(size);
  }
  if (!gtk_window_is_maximized(window_) &&
      !has_state(
          static_cast<GdkWindowState>(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN))) {
    normal_position_ = reported_position_;
    normal_size_ = reported_size_;
  }
}

gboolean GtkPlacement::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  // Reported as they come: window managers announce a new maximised or full-screen state before
  // the configure event that follows from it, so the state asked for here is the one that goes
  // with this size and place.
  auto* self = static_cast<GtkPlacement*>(data);
  at_edge("window geometry", [self] { self->report_changes(); });
  return FALSE;
}

void GtkPlacement::on_map(GtkWidget*, gpointer data) {
  static_cast<GtkPlacement*>(data)->offscreen_ = {};
}

// Both only take note and return FALSE, so WebKit's own handlers still make the window full
// screen and back.
gboolean GtkPlacement::on_enter_fullscreen(WebKitWebView*, gpointer data) {
  static_cast<GtkPlacement*>(data)->page_fullscreen_ = true;
  return FALSE;
}

gboolean GtkPlacement::on_leave_fullscreen(WebKitWebView*, gpointer data) {
  static_cast<GtkPlacement*>(data)->page_fullscreen_ = false;
  return FALSE;
}

}  // namespace orvanta::linux_shell
