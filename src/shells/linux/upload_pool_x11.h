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
// reuses the same one. Once the view outgrows the pool's blocks the buffer is let go, and cairo
// manages the pools as it would have. Where the view's window is not an X11 one nothing is
// reserved; where cairo has no shared memory the buffer is a tiny plain image and changes
// nothing.
class UploadPoolReserve {
 public:
  // Called with each size of the view, in logical pixels, before it draws at that size. Reserves
  // at the first size of a realised X11 view.
  void fit(GtkWidget* view, int width, int height);

 private:
  CairoSurfacePtr parked_;
  std::size_t block_ = 0;  // the reserved pool's block size in bytes, 0 before the reserve
};

}  // namespace orvanta::linux_shell
