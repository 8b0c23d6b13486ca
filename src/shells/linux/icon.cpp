/*
 * Decodes the PNG logo asset into a 32 by 32 RGBA image, and wraps such tightly packed pixels in a
 * GdkPixbuf. Failures give an empty result, not an error.
 */
#include "shells/linux/icon.h"

#include <cstring>

#include "pages/assets.h"

namespace orvanta::linux_shell {

std::optional<RgbaImage> load_window_icon() {
  auto logo = pages::asset("/logo.png");
  if (!logo || logo->bytes.empty()) return std::nullopt;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader ||
      !gdk_pixbuf_loader_write(loader.get(), logo->bytes.data(), logo->bytes.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    return std::nullopt;
  }
  // Borrowed from the loader, which must outlive it. The alpha check matters because the copy
  // below assumes four bytes a pixel.
  GdkPixbuf* full = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!full || !gdk_pixbuf_get_has_alpha(full)) return std::nullopt;
  constexpr int size = 32;
  GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_HYPER));
  if (!scaled) return std::nullopt;
  RgbaImage image{size, size, std::vector<std::uint8_t>(size * size * 4)};
  const int stride = gdk_pixbuf_get_rowstride(scaled.get());
  const guchar* pixels = gdk_pixbuf_get_pixels(scaled.get());
  // Rows may be padded, so each is copied by the stride into a packed 128-byte row.
  for (int y = 0; y < size; ++y) {
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * size * 4], pixels + y * stride,
                size * 4);
  }
  return image;
}

// A 32 by 32 image needs 4096 bytes; fewer gives an empty pointer. g_bytes_new copies the pixels,
// so the image need not outlive the pixbuf.
GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < std::size_t{image.width} * image.height * 4) {
    return {};
  }
  // The pixbuf takes its own reference to the bytes.
  GBytesPtr bytes(g_bytes_new(image.pixels.data(), std::size_t{image.width} * image.height * 4));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4)));
}

}  // namespace orvanta::linux_shell
