// The program's own icon group (resource 32512, the application icon's number) as the windows'
// icon and as the RGBA image the core draws the tray icon and badges from.
#pragma once

#include "ports/error.h"
#include "ports/image.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

inline constexpr int program_icon_id = 32512;

// The group's image nearest to `size` pixels square; empty when the program has no icon.
UniqueIcon load_program_icon(int size);

// The group at the system's large-icon size (32 where the system reports none) as RGBA.
Result<RgbaImage> load_window_icon();

// A colour icon's pixels as straight-alpha RGBA.
Result<RgbaImage> icon_pixels(HICON icon);

}  // namespace orvanta::windows_shell
