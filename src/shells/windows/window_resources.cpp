/*
 * Loads the program's icon from its own module, either as an icon handle for windows or as RGBA
 * pixels. For pixels, load_window_icon loads the handle at the system's size and icon_pixels
 * copies its colour bitmap out through GDI, then reorders the bytes. Failures there come back as
 * "icon" errors.
 */
#include "shells/windows/window_resources.h"

#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

UniqueIcon load_program_icon(int size) {
  return UniqueIcon(
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(program_icon_id),
                                    IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
}

Result<RgbaImage> load_window_icon() {
  int width = GetSystemMetrics(SM_CXICON);
  int height = GetSystemMetrics(SM_CYICON);
  if (width <= 0) width = 32;
  if (height <= 0) height = 32;
  UniqueIcon icon(
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(program_icon_id),
                                    IMAGE_ICON, width, height, LR_DEFAULTCOLOR)));
  if (!icon) return fail_last_error("icon", "LoadImageW (the program's icon group)");
  return icon_pixels(icon.get());
}

Result<RgbaImage> icon_pixels(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return fail_last_error("icon", "GetIconInfo");
  // GetIconInfo makes new bitmaps that the caller must delete; both are owned at once, so every
  // return below frees them, including the unused mask.
  UniqueBitmap color(info.hbmColor);
  UniqueBitmap mask(info.hbmMask);
  if (!color) return fail("icon", "monochrome icons are not supported");
  BITMAP bitmap{};
  if (!GetObjectW(color.get(), sizeof bitmap, &bitmap) || bitmap.bmWidth <= 0 ||
      bitmap.bmHeight <= 0) {
    return fail("icon", "the icon's colour bitmap cannot be read");
  }
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = bitmap.bmWidth;
  // A positive height would give the rows bottom to top.
  format.bmiHeader.biHeight = -bitmap.bmHeight;  // rows top to bottom
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(bitmap.bmWidth);
  image.height = static_cast<std::uint32_t>(bitmap.bmHeight);
  // Four bytes a pixel leave no row padding, so 32 by 32 takes exactly 4096 bytes.
  image.pixels.resize(std::size_t{image.width} * image.height * 4);
  const WindowDc screen(nullptr);
  const int rows = GetDIBits(screen.get(), color.get(), 0, image.height, image.pixels.data(),
                             &format, DIB_RGB_COLORS);
  if (rows != static_cast<int>(image.height))
    return fail("icon", "the icon's pixels cannot be read");
  // GDI writes blue, green, red, alpha; swapping bytes 0 and 2 gives RGBA and leaves green and
  // alpha in place.
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    std::swap(image.pixels[i], image.pixels[i + 2]);
  return image;
}

}  // namespace orvanta::windows_shell
