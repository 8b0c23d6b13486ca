/*
 * Flashes a window's taskbar button and sets or clears the overlay icon on it. A TaskbarOverlay
 * comes out of create with its COM interface initialised, ready for repeated set calls; flashing
 * needs no such object.
 */
#include "shells/windows/taskbar_attention.h"

#include "shells/windows/icon.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

Status flash_taskbar_button(HWND window) {
  if (!window) return fail("no-window", "there is no window to flash");
  FLASHWINFO flash{};
  flash.cbSize = sizeof flash;
  flash.hwnd = window;
  flash.dwFlags = FLASHW_TRAY;
  flash.uCount = 4;
  flash.dwTimeout = 0;    // the system's cursor blink rate
  FlashWindowEx(&flash);  // answers the window's previous state, not success
  return {};
}

Result<TaskbarOverlay> TaskbarOverlay::create() {
  TaskbarOverlay overlay;
  const HRESULT created =
      CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                       reinterpret_cast<void**>(overlay.taskbar_.put()));
  if (FAILED(created)) return fail_hresult("taskbar", "CoCreateInstance (TaskbarList)", created);
  // ITaskbarList requires HrInit to succeed before its other methods are called.
  if (const HRESULT ready = overlay.taskbar_->HrInit(); FAILED(ready))
    return fail_hresult("taskbar", "ITaskbarList3::HrInit", ready);
  return overlay;
}

Status TaskbarOverlay::set(HWND window, const RgbaImage* image, const std::string& description) {
  if (!window) return fail("no-window", "there is no window for the overlay");
  UniqueIcon icon;
  // Without an image `icon` stays empty, and the null handle is what tells SetOverlayIcon to
  // remove the overlay.
  if (image) {
    auto made = make_icon(*image);
    if (!made) return std::unexpected(made.error());
    icon = std::move(*made);
  }
  const std::wstring text = to_wide(description);
  const HRESULT result =
      taskbar_->SetOverlayIcon(window, icon.get(), image ? text.c_str() : nullptr);
  if (FAILED(result)) return fail_hresult("taskbar", "ITaskbarList3::SetOverlayIcon", result);
  // The old icon is let go only after the taskbar has accepted the change; on a failure above,
  // icon_ still holds the previous one.
  icon_ = std::move(icon);
  return {};
}

}  // namespace orvanta::windows_shell
