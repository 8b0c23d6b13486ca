// Where a window is and how it is shown, for keeping its geometry across starts. All values are
// physical pixels; positions are in the virtual screen's coordinates and may be negative.
#pragma once

#include <cstdint>
#include <vector>

#include "ports/error.h"

namespace orvanta {

struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A rectangle of the virtual screen.
struct MonitorArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A monitor: all of it, and its work area, the part ordinary windows are given (the monitor
// less its panels and docks).
struct Monitor {
  MonitorArea area;
  MonitorArea work_area;
};

class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;
  // The client area, without the frame.
  virtual Result<PixelSize> inner_size() = 0;
  // The top-left corner of the frame.
  virtual Result<ScreenPoint> outer_position() = 0;
  virtual Result<bool> is_maximised() = 0;
  virtual Result<bool> is_minimised() = 0;
  virtual Result<bool> is_decorated() = 0;
  // Full screen for whatever reason: the window's own state, or a page's full screen.
  virtual Result<bool> is_fullscreen() = 0;
  // Whether what holds the window full screen is a page's element gone full screen (a video's
  // full-screen button), which the page leaves again. Such a full screen belongs to the page,
  // not to the window.
  virtual Result<bool> is_page_fullscreen() = 0;

  virtual Status set_decorated(bool decorated) = 0;
  // Where the system lets no window place itself (Wayland), this succeeds without effect.
  virtual Status set_outer_position(ScreenPoint position) = 0;
  virtual Status set_inner_size(PixelSize size) = 0;
  virtual Status maximise() = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;

  // In the order the system lists them.
  virtual Result<std::vector<Monitor>> monitors() = 0;
};

}  // namespace orvanta
