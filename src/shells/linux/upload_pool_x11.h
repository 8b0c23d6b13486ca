// Kept apart from the rest of the shell, as the other X11-only code is.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <cstddef>
#include <memory>

#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

// On X11 without GPU buffers, every frame the web view shows is uploaded to the X server
// through cairo's shared-memory pool. The pool is a buddy allocator that hands out its last
// block first, and that block never joins up again once a small upload has split it. Left
// alone, the loader's first full frame takes it, the logo's small frames split it for good, and
// the dashboard's first frame has to fill a second block: one more window's worth of shared
// memory (4.4 MB at our default size, half of it counted to us) held for the rest of the run.
//
// The reserve makes the pool for the view's full frames before the first of them and parks one
// tiny upload buffer in it, so small uploads split a block of their own and every full frame
// reuses the same one. When the view's frames change size class (they outgrow the pool's
// blocks, or would fit in half of one) the buffer is let go. After a shrink, if the pool went
// with it, the reserve is made again for the new size; otherwise cairo manages the pools as it
// would have.
// Where the view's window is not an X11 one nothing is reserved; where cairo has no shared
// memory the buffer is a tiny plain image and changes nothing.
class UploadPoolReserve {
 public:
  // Called with each size of the view, in logical pixels, before it draws at that size. Reserves
  // at the first size of a realised X11 view, and again when its frames shrink a size class.
  void fit(GtkWidget* view, int width, int height);

 private:
  // Makes the pool for frames of block_ bytes' class and parks the buffer in it; `width` in
  // device pixels, `row` its bytes.
  void reserve(GdkWindow* window, int width, std::size_t row);
  // Lets go of the parked buffer; true when its pool went with it.
  bool let_go(GdkWindow* window);

  CairoSurfacePtr parked_;
  std::size_t block_ = 0;  // the block size of the frames' class in bytes, 0 before the reserve
};

}  // namespace orvanta::linux_shell
