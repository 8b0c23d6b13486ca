// One owner type per Win32 handle kind: move-only, closing with the kind's own function, and
// knowing the kind's own invalid value (null for most, INVALID_HANDLE_VALUE for files).
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <utility>

namespace orvanta::windows_shell {

template <class Handle, class Traits>
class UniqueAny {
 public:
  UniqueAny() = default;
  explicit UniqueAny(Handle handle) : handle_(handle) {}
  ~UniqueAny() { reset(); }
  UniqueAny(UniqueAny&& other) noexcept : handle_(other.release()) {}
  UniqueAny& operator=(UniqueAny&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueAny(const UniqueAny&) = delete;
  UniqueAny& operator=(const UniqueAny&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != Traits::invalid(); }
  Handle release() { return std::exchange(handle_, Traits::invalid()); }
  void reset(Handle handle = Traits::invalid()) {
    if (handle_ != Traits::invalid()) Traits::close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Traits::invalid();
};

struct KernelHandleTraits {
  static HANDLE invalid() { return nullptr; }
  static void close(HANDLE h) { CloseHandle(h); }
};
struct WindowTraits {
  static HWND invalid() { return nullptr; }
  static void close(HWND h) { DestroyWindow(h); }
};
struct IconTraits {
  static HICON invalid() { return nullptr; }
  static void close(HICON h) { DestroyIcon(h); }
};
struct MenuTraits {
  static HMENU invalid() { return nullptr; }
  static void close(HMENU h) { DestroyMenu(h); }
};
struct GdiBitmapTraits {
  static HBITMAP invalid() { return nullptr; }
  static void close(HBITMAP h) { DeleteObject(h); }
};
struct BrushTraits {
  static HBRUSH invalid() { return nullptr; }
  static void close(HBRUSH h) { DeleteObject(h); }
};
struct ModuleTraits {
  static HMODULE invalid() { return nullptr; }
  static void close(HMODULE h) { FreeLibrary(h); }
};
struct InternetTraits {
  static HINTERNET invalid() { return nullptr; }
  static void close(HINTERNET h) { WinHttpCloseHandle(h); }
};
struct RegistryKeyTraits {
  static HKEY invalid() { return nullptr; }
  static void close(HKEY h) { RegCloseKey(h); }
};

using UniqueHandle = UniqueAny<HANDLE, KernelHandleTraits>;  // mutexes, processes, threads
using UniqueWindow = UniqueAny<HWND, WindowTraits>;
using UniqueIcon = UniqueAny<HICON, IconTraits>;
using UniqueMenu = UniqueAny<HMENU, MenuTraits>;
using UniqueBitmap = UniqueAny<HBITMAP, GdiBitmapTraits>;
using UniqueBrush = UniqueAny<HBRUSH, BrushTraits>;
using UniqueModule = UniqueAny<HMODULE, ModuleTraits>;
using UniqueInternet = UniqueAny<HINTERNET, InternetTraits>;
using UniqueRegistryKey = UniqueAny<HKEY, RegistryKeyTraits>;

// A COM interface pointer: Release on destruction, no hand-written reference counting.
template <class Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = std::exchange(other.ptr_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  // A reference of its own to `raw`, which the caller only borrows (a completion's argument).
  static ComPtr retain(Interface* raw) {
    ComPtr held;
    if (raw) {
      raw->AddRef();
      held.ptr_ = raw;
    }
    return held;
  }

  Interface* get() const { return ptr_; }
  Interface* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // For the out-parameter of a creating call; drops what was held.
  Interface** put() {
    reset();
    return &ptr_;
  }
  void reset() {
    if (ptr_) std::exchange(ptr_, nullptr)->Release();
  }

 private:
  Interface* ptr_ = nullptr;
};

}  // namespace orvanta::windows_shell
