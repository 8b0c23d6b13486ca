#include "shells/linux/upload_pool_x11.h"

#include <gdk/gdkx.h>

#include <utility>

namespace orvanta::linux_shell {

void UploadPoolReserve::fit(GtkWidget* view, int width, int height) {
  GdkWindow* window = gtk_widget_get_window(view);
  if (!window || !GDK_IS_X11_WINDOW(window) || width <= 0 || height <= 0) return;
  const int scale = gdk_window_get_scale_factor(window);
  const std::size_t row = static_cast<std::size_t>(width) * scale * 4;
  const std::size_t frame = row * static_cast<std::size_t>(height) * scale;
  if (block_ != 0) {
    // Outgrown: the next frames need a new pool, and cairo makes it as it would have. The old
    // pool is no longer held, so cairo frees it once its uploads are done. A new reserve here
    // would cost more than it saves: the frames still drawn at the old size in the meantime
    // would land in the block set aside for small uploads.
    if (frame >= block_) parked_.reset();
    return;
  }
  // cairo gives a new pool blocks of the first power of two above the buffer that made it
  // (64 KiB at least). A buffer just over half such a block makes the same pool, and being no
  // larger than a frame, at the place the next full frame goes, the clearing cairo does on it
  // touches no page a frame would not.
  std::size_t block = std::size_t{1} << 16;
  while (block <= frame) block <<= 1;
  const int sizing_rows = static_cast<int>(block / 2 / row) + 1;
  CairoSurfacePtr sizing(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32,
                                                                width * scale, sizing_rows, 1));
  // Made while the sizing buffer still holds the new pool's last block, so it splits another.
  CairoSurfacePtr parked(gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, 16, 16, 1));
  block_ = block;  // tried once, whatever the outcome
  if (parked && cairo_surface_status(parked.get()) == CAIRO_STATUS_SUCCESS) parked_ = std::move(parked);
}

}  // namespace orvanta::linux_shell
