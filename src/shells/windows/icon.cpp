/*
 * Turns an RGBA pixel buffer into a Win32 icon: it checks the dimensions, copies the pixels into a
 * 32-bit DIB section in the channel order GDI expects, and joins that with a mask bitmap.
 */
#include "shells/windows/icon.h"

#include <cstring>

#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

Result<UniqueIcon> make_icon(const RgbaImage& image) {
  const std::size_t pixels = std::size_t{image.width} * image.height;
  // Bounds the copy loop below, which reads four entries per pixel unchecked: a 16 by 16 image
  // must hold exactly 1024.
  if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024 ||
      image.pixels.size() != pixels * 4)
    return fail("bad-image", "the icon image is empty or its size does not match its pixels");

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image.width);
  header.bV5Height = -static_cast<LONG>(image.height);  // rows top to bottom, as the image
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  // The masks apply to a little-endian 32-bit value, so each pixel lies in memory as blue, green,
  // red, alpha.
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const WindowDc screen(nullptr);
  UniqueBitmap color(CreateDIBSection(screen.get(), reinterpret_cast<const BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!color || !bits) return fail_last_error("icon", "CreateDIBSection");
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* rgba = &image.pixels[i * 4];
    // Swaps red and blue to fit the masks: RGBA 10, 20, 30, 255 is stored as 30, 20, 10, 255.
    out[i * 4 + 0] = rgba[2];
    out[i * 4 + 1] = rgba[1];
    out[i * 4 + 2] = rgba[0];
    out[i * 4 + 3] = rgba[3];
  }
  // With a 32-bit colour bitmap the alpha channel decides; the mask only has to exist.
  UniqueBitmap mask(
      CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1, nullptr));
  if (!mask) return fail_last_error("icon", "CreateBitmap (mask)");
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = color.get();
  // CreateIconIndirect copies both bitmaps, so color and mask can be released on return while the
  // icon lives on.
  UniqueIcon icon(CreateIconIndirect(&info));
  if (!icon) return fail_last_error("icon", "CreateIconIndirect");
  return icon;
}

}  // namespace orvanta::windows_shell
