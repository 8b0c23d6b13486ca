// Kept apart from the rest of the shell, as the other X11-only code is.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>

#include <memory>

namespace orvanta::linux_shell {

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;

// On X11 without GPU buffers, every frame the web view shows is uploaded to the X server
// through cairo's shared-memory pool. The pool is a buddy allocator that hands out its last
// block first, and that block never joins up again once a small upload has split it. Left
// alone, the loader's first full frame takes it, the logo's small frames split it for good, and
// the dashboard's first frame has to fill a second block: one more window's worth of shared
// memory (4.4 MB at our default size, half of it counted to us) held for the rest of the run.
//
// This makes the pool, sized for full frames of `width` x `height` logical pixels, before the
// view's first frame, and parks one tiny upload buffer in it, so small uploads split a block of
// their own and every full frame reuses the same one. Hold the result as long as the view
// lives. Null where the view's window is not an X11 one or is not realised yet; where cairo has
// no shared memory the result is a tiny plain image and changes nothing.
CairoSurfacePtr reserve_upload_pool(GtkWidget* view, int width, int height);

}  // namespace orvanta::linux_shell
