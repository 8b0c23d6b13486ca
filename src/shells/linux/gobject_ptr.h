// Owning types for GLib/GObject handles, cairo surfaces and file descriptors: every reference
// the shell holds is one of these, so no path (an early return, an error) can leak or
// double-free one.
#pragma once

#include <cairo.h>
#include <glib-object.h>

#include <memory>
#include <utility>

#include "shells/linux/unique_fd.h"

namespace orvanta::linux_shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Takes ownership of a full reference; floating references are sunk first.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  explicit GObjectPtr(T* object) : ptr_(object) {
    if (object && g_object_is_floating(object)) g_object_ref_sink(object);
  }
  T* get() const { return ptr_.get(); }
  T* operator->() const { return ptr_.get(); }
  explicit operator bool() const { return static_cast<bool>(ptr_); }
  void reset(T* object = nullptr) { *this = GObjectPtr(object); }
  // Gives the reference up to a caller that takes ownership of it.
  T* release() { return ptr_.release(); }

 private:
  std::unique_ptr<T, GObjectUnref> ptr_;
};

// Owners of the boxed and plain GLib types the shell holds. A GVariant is sunk on adoption, so
// a floating one made by g_variant_new is owned the same way as a reply from D-Bus.
template <class T, void (*Free)(T*)>
struct GDeleter {
  void operator()(T* p) const { Free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GDeleter<void, g_free>>;
using GErrorPtr = std::unique_ptr<GError, GDeleter<GError, g_error_free>>;
using GUriPtr = std::unique_ptr<GUri, GDeleter<GUri, g_uri_unref>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GDeleter<GMainLoop, g_main_loop_unref>>;
using GDirPtr = std::unique_ptr<GDir, GDeleter<GDir, g_dir_close>>;
using GBytesPtr = std::unique_ptr<GBytes, GDeleter<GBytes, g_bytes_unref>>;
using GVariantIterPtr = std::unique_ptr<GVariantIter, GDeleter<GVariantIter, g_variant_iter_free>>;
// A reference to a type's class structure (g_type_class_ref).
using GTypeClassRef = std::unique_ptr<void, GDeleter<void, g_type_class_unref>>;
using CairoSurfacePtr =
    std::unique_ptr<cairo_surface_t, GDeleter<cairo_surface_t, cairo_surface_destroy>>;

class GVariantPtr {
 public:
  GVariantPtr() = default;
  explicit GVariantPtr(GVariant* value) : ptr_(value ? g_variant_ref_sink(value) : nullptr) {}
  GVariant* get() const { return ptr_.get(); }
  explicit operator bool() const { return static_cast<bool>(ptr_); }

 private:
  std::unique_ptr<GVariant, GDeleter<GVariant, g_variant_unref>> ptr_;
};

// A main-loop source by id, removed when its owner goes. Sources that end themselves (by
// returning G_SOURCE_REMOVE) must call forget() first.
class GSourceId {
 public:
  GSourceId() = default;
  explicit GSourceId(guint id) : id_(id) {}
  GSourceId(GSourceId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GSourceId& operator=(GSourceId&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~GSourceId() { reset(); }
  void reset() {
    if (id_) g_source_remove(std::exchange(id_, 0));
  }
  void forget() { id_ = 0; }
  explicit operator bool() const { return id_ != 0; }

 private:
  guint id_ = 0;
};

}  // namespace orvanta::linux_shell
