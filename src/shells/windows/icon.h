// The core's RGBA images as Win32 icons (tray, taskbar overlay).
#pragma once

#include "ports/error.h"
#include "ports/image.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

// A 32-bit icon with the image's straight alpha; fails for an empty or inconsistent image.
Result<UniqueIcon> make_icon(const RgbaImage& image);

}  // namespace orvanta::windows_shell
