// The application's window icon, and RGBA images as GdkPixbufs.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>

#include "ports/image.h"
#include "shells/linux/gobject_ptr.h"

namespace orvanta::linux_shell {

// The logo scaled to the large-icon size (32 x 32) as straight-alpha RGBA.
std::optional<RgbaImage> load_window_icon();

GObjectPtr<GdkPixbuf> pixbuf_from_rgba(const RgbaImage& image);

}  // namespace orvanta::linux_shell
