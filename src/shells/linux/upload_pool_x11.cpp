#include "shells/linux/upload_pool_x11.h"

#include <gdk/gdkx.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace orvanta::linux_shell {
namespace {

// The block size cairo gives a pool made for a buffer of `bytes`: the first power of two above
// it, 64 KiB at least. A full frame of that size can only ever use blocks of that size.
std::size_t block_for(std::size_t bytes) {
  std::size_t block = std::size_t{1} << 16;
  while (block <= bytes) block <<= 1;
  return block;
}

// Whether the page holding `address` is still mapped into the process (in doubt, yes).
bool still_mapped(const void* address) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
  return msync(start, page, MS_ASYNC) == 0 || errno != ENOMEM;
}

}  // namespace

void UploadPoolReserve::fit(GtkWidget* view, int width, int height) {
  GdkWindow* window = gtk_widget_get_window(view);
  if (!window || !GDK_IS_X11_WINDOW(window) || width <= 0 || height <= 0) return;
  const int scale = gdk_window_get_scale_factor(window);
  const std::size_t row = static_cast<std::size_t>(width) * scale * 4;
  const std::size_t block = block_for(row * static_cast<std::size_t>(height) * scale);
  if (block == block_) return;
  const bool first = block_ == 0;
  const bool smaller = block < block_;
  block_ = block;
  if (first) {
    reserve(window, width * scale, row);
    return;
  }
  // The frames changed size class, so the reserved pool no longer suits them. Kept, its parked
  // buffer would pin the pool; and smaller frames would take the never-touched halves of the
  // parked buffer's block (the allocator hands out the smallest free piece that fits) rather
  // than the block the large frames touched: a frame's worth more shared memory than without
  // the reserve. So the buffer is let go. After a shrink, if the pool went with it, the reserve
  // is made again for the new size. Not after a growth: frames still drawn at the old size
  // until the view catches up would land in the new pool's block kept for small uploads.
  if (let_go(window) && smaller) reserve(window, width * scale, row);
}

void UploadPoolReserve::reserve(GdkWindow* window, int width, std::size_t row) {
  // A buffer just over half a block makes a pool with the frame's block size, and being no
  // larger than a frame, at the place the next full frame goes, the clearing cairo does on it
  // touches no page a frame would not.
  const int sizing_rows = static_cast<int>(block_ / 2 / row) + 1;
  CairoSurfacePtr sizing(
      gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, width, sizing_rows, 1));
  // Made while the sizing buffer still holds the new pool's last block, so it splits another.
  CairoSurfacePtr parked(
      gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, 16, 16, 1));
  if (parked && cairo_surface_status(parked.get()) == CAIRO_STATUS_SUCCESS)
    parked_ = std::move(parked);
}

bool UploadPoolReserve::let_go(GdkWindow* window) {
  // Only a buffer in shared memory belongs to a pool (a plain image has no device); without
  // one there is nothing to let go, and no pool to start over in.
  if (!parked_ || !cairo_surface_get_device(parked_.get())) {
    parked_.reset();
    return false;
  }
  // Uploads the X server has not confirmed yet stay allocated until cairo next hands out a
  // buffer. After a round trip all are confirmed, and a throwaway buffer makes cairo free them.
  gdk_display_sync(gdk_window_get_display(window));
  CairoSurfacePtr throwaway(
      gdk_window_create_similar_image_surface(window, CAIRO_FORMAT_ARGB32, 16, 16, 1));
  throwaway.reset();
  // cairo drops a pool as soon as nothing in it is in use; then its pages are gone with it.
  const void* where = cairo_image_surface_get_data(parked_.get());
  parked_.reset();
  return !still_mapped(where);
}

}  // namespace orvanta::linux_shell
