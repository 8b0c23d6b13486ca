// A window's size, place and state for the geometry kept across starts, in physical pixels
// (the program is per-monitor DPI aware, so the system's coordinates are physical).
//
// Win32 cannot maximise or make full-screen a window without showing it, and the main window
// is placed before it is first shown (also by a hidden start). A maximise asked of a hidden
// window is therefore kept and carried out by the window's next show; until then the window
// answers that it is maximised. Full-screen is ours to make: the frame is taken off and the
// window covers its monitor, and leaving it puts back the frame and the place it had.
#pragma once

#include <windows.h>

#include "ports/window_placement.h"

namespace orvanta::windows_shell {

class Win32Placement final : public WindowPlacement {
 public:
  explicit Win32Placement(HWND window) : window_(window) {}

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

  // How the window is to be shown next: SW_SHOWMAXIMIZED once after a maximise of the hidden
  // window, else SW_SHOW.
  int take_show_command();

 private:
  Status set_frame_styles(bool decorated);

  HWND window_;
  bool maximise_on_show_ = false;
  bool decorated_ = true;
  bool fullscreen_ = false;
  WINDOWPLACEMENT before_fullscreen_{};
};

// The monitors in the order the system lists them.
Result<std::vector<Monitor>> list_monitors();

// A system rectangle and size as the core's values.
MonitorArea monitor_area(const RECT& rect);
PixelSize pixel_size(const SIZE& size);

}  // namespace orvanta::windows_shell
