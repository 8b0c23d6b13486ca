/*
 * Reads and changes one window's place through Win32 calls, and turns a failed call into a
 * "placement" error. Most answers come from the system at the time of asking; the frame wish,
 * full-screen and a maximise still waiting for the first show are kept in members, because the
 * window's styles alone cannot tell them. Frame changes go through set_frame_styles, which
 * set_decorated and set_fullscreen share. A waiting maximise ends when take_show_command hands it
 * to whoever shows the window.
 */
#include "shells/windows/window_placement_win32.h"

#include <utility>

#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {
namespace {

// Added or removed as one group; the window's other style bits stay as they are.
constexpr LONG_PTR frame_styles =
    WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Moving, sizing or reframing with these neither raises the window nor takes the focus.
constexpr UINT keep_order = SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* list = reinterpret_cast<std::vector<Monitor>*>(data);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // A monitor that cannot be queried is left out of the list; the enumeration goes on, since
  // returning FALSE would stop it.
  if (GetMonitorInfoW(monitor, &info)) {
    // rcWork leaves out the task bar and docked application bars.
    list->push_back(Monitor{monitor_area(info.rcMonitor), monitor_area(info.rcWork)});
  }
  return TRUE;
}

}  // namespace

// Left and top may be negative for a monitor beside the primary one: {-1920, 0, 0, 1080} gives
// -1920, 0, 1920 by 1080.
MonitorArea monitor_area(const RECT& rect) {
  return MonitorArea{rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
                     static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

PixelSize pixel_size(const SIZE& size) {
  return PixelSize{static_cast<std::uint32_t>(size.cx), static_cast<std::uint32_t>(size.cy)};
}

Result<std::vector<Monitor>> list_monitors() {
  std::vector<Monitor> list;
  if (!EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list))) {
    return fail_last_error("placement", "EnumDisplayMonitors");
  }
  return list;
}

Result<PixelSize> Win32Placement::inner_size() {
  RECT client{};
  if (!GetClientRect(window_, &client)) return fail_last_error("placement", "GetClientRect");
  // A client rectangle starts at 0, 0, so right and bottom are the width and height.
  return PixelSize{static_cast<std::uint32_t>(client.right),
                   static_cast<std::uint32_t>(client.bottom)};
}

Result<ScreenPoint> Win32Placement::outer_position() {
  RECT frame{};
  if (!GetWindowRect(window_, &frame)) return fail_last_error("placement", "GetWindowRect");
  return ScreenPoint{frame.left, frame.top};
}

Result<bool> Win32Placement::is_maximised() {
  // The kept maximise counts only while the window is hidden; once it is visible, the system's
  // answer alone decides.
  return IsZoomed(window_) != FALSE || (maximise_on_show_ && !IsWindowVisible(window_));
}

Result<bool> Win32Placement::is_minimised() { return IsIconic(window_) != FALSE; }

Result<bool> Win32Placement::is_decorated() { return decorated_; }

Result<bool> Win32Placement::is_fullscreen() { return fullscreen_; }

// A page's full screen stays inside the web view's bounds here: this shell never makes the
// window full screen for a page.
Result<bool> Win32Placement::is_page_fullscreen() { return false; }

Status Win32Placement::set_frame_styles(bool decorated) {
  const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
  const LONG_PTR wanted = decorated ? (style | frame_styles) : (style & ~frame_styles);
  if (wanted != style) {
    // SetWindowLongPtrW returns the previous value, which may rightly be 0, and does not clear the
    // last error on success; clearing it first tells the two cases apart.
    SetLastError(0);
    if (!SetWindowLongPtrW(window_, GWL_STYLE, wanted) && GetLastError() != 0) {
      return fail_last_error("placement", "SetWindowLongPtrW (styles)");
    }
  }
  // The frame is measured again only when the system is told the styles changed.
  if (!SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                    SWP_NOMOVE | SWP_NOSIZE | keep_order | SWP_FRAMECHANGED)) {
    return fail_last_error("placement", "SetWindowPos (frame)");
  }
  return {};
}

Status Win32Placement::set_decorated(bool decorated) {
  // Full-screen keeps the frame off; the wish applies when full-screen ends.
  if (!fullscreen_) {
    if (auto set = set_frame_styles(decorated); !set) return set;
  }
  // Stored only once the styles are set, so after a failure is_decorated still gives the old
  // answer.
  decorated_ = decorated;
  return {};
}

Status Win32Placement::set_outer_position(ScreenPoint position) {
  if (!SetWindowPos(window_, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | keep_order)) {
    return fail_last_error("placement", "SetWindowPos (position)");
  }
  return {};
}

Status Win32Placement::set_inner_size(PixelSize size) {
  // The wanted client area is grown by the frame for the window's styles and DPI. With a frame of
  // 8 pixels at the sides and bottom and 31 on top, 800 by 600 becomes {-8, -31, 808, 608}, so the
  // window is set to 816 by 639.
  RECT frame{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
  if (!AdjustWindowRectExForDpi(&frame, style, FALSE, ex_style, GetDpiForWindow(window_))) {
    return fail_last_error("placement", "AdjustWindowRectExForDpi");
  }
  if (!SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                    SWP_NOMOVE | keep_order)) {
    return fail_last_error("placement", "SetWindowPos (size)");
  }
  return {};
}

Status Win32Placement::maximise() {
  if (!IsWindowVisible(window_)) {
    maximise_on_show_ = true;
    return {};
  }
  ShowWindow(window_, SW_MAXIMIZE);
  return {};
}

Status Win32Placement::set_fullscreen(bool fullscreen) {
  if (fullscreen == fullscreen_) return {};
  if (fullscreen) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    before_fullscreen_.length = sizeof before_fullscreen_;
    // Taken before the frame goes and the window moves, as afterwards the old place would be lost.
    if (!GetWindowPlacement(window_, &before_fullscreen_))
      return fail_last_error("placement", "GetWindowPlacement");
    if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
      return fail_last_error("placement", "GetMonitorInfoW");
    }
    if (auto set = set_frame_styles(false); !set) return set;
    const RECT& area = monitor.rcMonitor;
    if (!SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                      area.bottom - area.top,
                      SWP_NOOWNERZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED)) {
      return fail_last_error("placement", "SetWindowPos (full-screen)");
    }
    fullscreen_ = true;
    return {};
  }
  fullscreen_ = false;
  // Uses the current wish, so a set_decorated made during full-screen takes effect here.
  if (auto set = set_frame_styles(decorated_); !set) return set;
  // The place and the maximised state come back; a hidden window stays hidden.
  WINDOWPLACEMENT back = before_fullscreen_;
  // SetWindowPlacement also applies the show command, and the saved one could make a hidden window
  // appear.
  if (!IsWindowVisible(window_)) back.showCmd = SW_HIDE;
  if (!SetWindowPlacement(window_, &back))
    return fail_last_error("placement", "SetWindowPlacement");
  return {};
}

Result<std::vector<Monitor>> Win32Placement::monitors() { return list_monitors(); }

int Win32Placement::take_show_command() {
  // Reading clears the kept maximise, so a second call answers SW_SHOW.
  return std::exchange(maximise_on_show_, false) ? SW_SHOWMAXIMIZED : SW_SHOW;
}

}  // namespace orvanta::windows_shell
