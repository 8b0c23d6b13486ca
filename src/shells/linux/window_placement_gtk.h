// A GtkWindow's size, place and state in physical pixels, and its moves and resizes reported as
// the application's window events.
//
// GTK answers for a window that is not shown from what it would request next, which for the
// place of a hidden window is the centre of the screen again: so the state at the moment the
// window was hidden is kept and answered instead, and the window is put back there when it is
// shown again. On Wayland a window cannot place itself or learn its place: positions read as
// (0, 0) and setting one does nothing.
//
// A page's element going full screen (a video's button) makes WebKit put the whole window full
// screen; the web view's enter-fullscreen and leave-fullscreen signals say when that is the
// page's doing.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>

#include "ports/window_placement.h"

namespace orvanta::linux_shell {

class GtkPlacement final : public WindowPlacement {
 public:
  struct Listener {
    std::function<void(ScreenPoint)> moved;
    std::function<void(PixelSize)> resized;
  };

  GtkPlacement(GtkWindow* window, WebKitWebView* web_view, Listener listener);
  ~GtkPlacement() override;
  GtkPlacement(const GtkPlacement&) = delete;
  GtkPlacement& operator=(const GtkPlacement&) = delete;

  // The window is being destroyed: from now on every call fails and nothing is reported.
  void detach();
  // To be called right before the window is hidden, and right before it is shown.
  void before_hide();
  void before_show();

  Result<PixelSize> inner_size() override;
  Result<ScreenPoint> outer_position() override;
  Result<bool> is_maximised() override;
  Result<bool> is_minimised() override;
  Result<bool> is_decorated() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_page_fullscreen() override;
  Status set_decorated(bool decorated) override;
  Status set_outer_position(ScreenPoint position) override;
  Status set_inner_size(PixelSize size) override;
  Status maximise() override;
  Status set_fullscreen(bool fullscreen) override;
  Result<std::vector<Monitor>> monitors() override;

 private:
  // What a window that is not on screen answers: its state when it was hidden, or what it was
  // asked for before it was first shown.
  struct Offscreen {
    std::optional<PixelSize> size;
    std::optional<ScreenPoint> position;
    bool maximised = false;
    bool minimised = false;
    bool fullscreen = false;
  };

  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static void on_map(GtkWidget*, gpointer self);
  static gboolean on_enter_fullscreen(WebKitWebView*, gpointer self);
  static gboolean on_leave_fullscreen(WebKitWebView*, gpointer self);
  void report_changes();

  bool mapped() const;
  int scale() const;
  bool can_place() const;
  PixelSize live_size() const;
  ScreenPoint live_position() const;
  bool has_state(GdkWindowState flag) const;

  GtkWindow* window_;
  WebKitWebView* web_view_;
  Listener listener_;
  bool page_fullscreen_ = false;
  Offscreen offscreen_;
  std::optional<ScreenPoint> reported_position_;
  std::optional<PixelSize> reported_size_;
  // The last place and size the window had while neither maximised, minimised nor full-screen.
  std::optional<ScreenPoint> normal_position_;
  std::optional<PixelSize> normal_size_;
};

}  // namespace orvanta::linux_shell
