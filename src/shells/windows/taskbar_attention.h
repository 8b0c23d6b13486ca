// The taskbar button's signals, for the main window to call: the overlay icon that carries the
// unread badge, and the flash that asks for attention.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <string>

#include "ports/error.h"
#include "ports/image.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

// Flashes the window's taskbar button, not its title bar, four times at the system's default
// rate. A hidden window has no button; the call then changes nothing.
Status flash_taskbar_button(HWND window);

class TaskbarOverlay {
 public:
  // ITaskbarList3 is a COM object: the calling thread (the loop thread) must have COM up.
  static Result<TaskbarOverlay> create();

  // Sets `image` with its accessible `description` as the overlay of the window's button, or
  // removes the overlay for nullptr. The taskbar takes overlays only after it has announced
  // the window's button (the registered "TaskbarButtonCreated" message reached the window).
  Status set(HWND window, const RgbaImage* image, const std::string& description);

 private:
  ComPtr<ITaskbarList3> taskbar_;
  UniqueIcon icon_;  // the overlay shown now, kept until the next one replaces it
};

}  // namespace orvanta::windows_shell
