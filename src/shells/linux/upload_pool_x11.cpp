#include "shells/linux/upload_pool_x11.h"

#include <gdk/gdkx.h>

#include <cstddef>

namespace orvanta::linux_shell {

CairoSurfacePtr reserve_upload_pool(GtkWidget* view, int width, int height) {
  GdkWindow* window = gtk_widget_get_window(view);
  if (!window || !GDK_IS_X11_WINDOW(window) || width <= 0 || height <= 0) return nullptr;
  const int scale = gdk_window_get_scale_factor(window);
  const std::size_t row = static_cast<std::size_t>(width) * scale * 4;
  const std::size_t frame = row * static_cast<std::size_t>(height) * scale;
  // cairo gives a new pool blocks of the first power of two above the buffer that made it
  // (64 KiB at least). A buffer just over half such a block makes the same pool, and being no
  // larger than a frame, at the place the first frame goes, the clearing cairo does on it
  // touches no page a frame would not.
  std::size_t block = std::size_t{1} << 16;
  while (block <= frame) block <<= 1;
  const int sizing_rows = static_cast<int>(block / 2 / row) + 1;
  CairoSurfacePtr sizing(gdk_window_create_similar_image_surface(
      window, CAIRO_FORMAT_ARGB32, width * scale, sizing_rows, 1));
  // Made while the sizing buffer still holds the pool's last block, so it splits another.
  CairoSurfacePtr small(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, 16, 16, 1));
  if (!small || cairo_surface_status(small.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return small;
}

}  // namespace orvanta::linux_shell
