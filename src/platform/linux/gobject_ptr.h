// Owning pointers for GLib/GObject handles: every reference the shell holds is one of these.
#pragma once

#include <glib-object.h>

#include <memory>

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

 private:
  std::unique_ptr<T, GObjectUnref> ptr_;
};

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace orvanta::linux_shell
