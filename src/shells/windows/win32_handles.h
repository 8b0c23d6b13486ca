// One owner type per Win32 handle kind: move-only, closing with the kind's own function, and
// knowing the kind's own invalid value (null for most, INVALID_HANDLE_VALUE for files). Beside
// them the owners that are more than a handle: COM pointers, the COM apartment, a window's
// device context and an event registration. What the shell must release it holds in one of
// these, so no path (an early return, an error) can leak it or release it twice; the reference
// count of the COM objects the shell itself implements lives in com_handler.h.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <eventtoken.h>
#include <wincrypt.h>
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
  // For the out-parameter of a call that hands over a new handle; drops what was held.
  Handle* put() {
    reset();
    return &handle_;
  }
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
// A certificate a call handed over (WINHTTP_OPTION_SERVER_CERT_CONTEXT) and a chain built for
// one (CertGetCertificateChain).
struct CertificateTraits {
  static PCCERT_CONTEXT invalid() { return nullptr; }
  static void close(PCCERT_CONTEXT c) { CertFreeCertificateContext(c); }
};
struct CertificateChainTraits {
  static PCCERT_CHAIN_CONTEXT invalid() { return nullptr; }
  static void close(PCCERT_CHAIN_CONTEXT c) { CertFreeCertificateChain(c); }
};
struct RegistryKeyTraits {
  static HKEY invalid() { return nullptr; }
  static void close(HKEY h) { RegCloseKey(h); }
};
// CreateFileW answers INVALID_HANDLE_VALUE, not null, when it fails.
struct FileTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { CloseHandle(h); }
};
// A device context of our own (CreateCompatibleDC); one borrowed from a window is a WindowDc.
struct MemoryDcTraits {
  static HDC invalid() { return nullptr; }
  static void close(HDC h) { DeleteDC(h); }
};
// Memory the system allocated with CoTaskMemAlloc: the runtime's and the shell's strings,
// item id lists.
template <class T>
struct CoTaskMemTraits {
  static T* invalid() { return nullptr; }
  static void close(T* p) { CoTaskMemFree(p); }
};
// Memory the system allocated with LocalAlloc: FormatMessageW's buffer, CommandLineToArgvW's
// array.
template <class T>
struct LocalMemoryTraits {
  static T* invalid() { return nullptr; }
  static void close(T* p) { LocalFree(p); }
};

using UniqueHandle = UniqueAny<HANDLE, KernelHandleTraits>;  // mutexes, processes, threads
using UniqueWindow = UniqueAny<HWND, WindowTraits>;
using UniqueIcon = UniqueAny<HICON, IconTraits>;
using UniqueMenu = UniqueAny<HMENU, MenuTraits>;
using UniqueBitmap = UniqueAny<HBITMAP, GdiBitmapTraits>;
using UniqueBrush = UniqueAny<HBRUSH, BrushTraits>;
using UniqueModule = UniqueAny<HMODULE, ModuleTraits>;
using UniqueInternet = UniqueAny<HINTERNET, InternetTraits>;
using UniqueCertificate = UniqueAny<PCCERT_CONTEXT, CertificateTraits>;
using UniqueCertificateChain = UniqueAny<PCCERT_CHAIN_CONTEXT, CertificateChainTraits>;
using UniqueRegistryKey = UniqueAny<HKEY, RegistryKeyTraits>;
using UniqueFile = UniqueAny<HANDLE, FileTraits>;
using UniqueMemoryDc = UniqueAny<HDC, MemoryDcTraits>;
template <class T>
using UniqueCoTaskMem = UniqueAny<T*, CoTaskMemTraits<T>>;
using UniqueCoTaskString = UniqueCoTaskMem<wchar_t>;
template <class T>
using UniqueLocalMemory = UniqueAny<T*, LocalMemoryTraits<T>>;

// A window's device context (GetDC; null is the screen's), given back to that same window.
// Neither copied nor moved: it is borrowed for the span of one drawing or reading step.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

// COM on the calling thread for as long as this lives. Whatever holds COM objects declares its
// apartment before them: members go in the reverse order of their declaration, so every COM
// object is released before COM is uninitialised, without a destructor that orders it by hand.
// Created and destroyed on the same thread, as CoInitializeEx and CoUninitialize must be.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) : status_(CoInitializeEx(nullptr, model)) {}
  ~ComApartment() {
    // S_FALSE (the thread was initialised already) is counted too and must be balanced;
    // a failure (another model on this thread) counted nothing.
    if (SUCCEEDED(status_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // CoInitializeEx's answer: S_OK, S_FALSE, or why the thread has no apartment of ours.
  HRESULT status() const { return status_; }

 private:
  HRESULT status_;
};

// A COM interface pointer: a copy is a reference of its own (AddRef), destruction gives it back
// (Release), a move counts nothing. The shell holds every reference it takes in one of these.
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
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  ComPtr& operator=(const ComPtr& other) {
    // Counted before the old one goes, so assigning a pointer to itself loses nothing.
    ComPtr copy(other);
    std::swap(ptr_, copy.ptr_);
    return *this;
  }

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

  // The same object through another of its interfaces (`iid` is Other's), as a reference of
  // its own; QueryInterface's answer says why not. Empty asks nothing and answers E_POINTER.
  template <class Other>
  HRESULT query(REFIID iid, ComPtr<Other>& out) const {
    out.reset();
    if (!ptr_) return E_POINTER;
    return ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
  }
  // The same, where only whether the object has the interface matters: empty when it has not.
  template <class Other>
  ComPtr<Other> as(REFIID iid) const {
    ComPtr<Other> other;
    (void)query(iid, other);  // the empty answer says it
    return other;
  }

 private:
  Interface* ptr_ = nullptr;
};

// One handler registered with an event source (a WebView2 add_... call's token), removed once:
// when the owner goes or is reset, never when it is moved. It holds the source meanwhile, so
// the removal always has something to reach.
class EventSubscription {
 public:
  EventSubscription() = default;
  // `Remove` is the source's removal for that event: &ICoreWebView2::remove_WebMessageReceived.
  template <auto Remove, class Source>
  static EventSubscription hold(Source* source, EventRegistrationToken token) {
    EventSubscription held;
    held.source_ = ComPtr<IUnknown>::retain(source);
    held.token_ = token;
    held.remove_ = [](IUnknown* from, EventRegistrationToken which) {
      // Nothing is left to do about a registration the source will not give back.
      (void)(static_cast<Source*>(from)->*Remove)(which);
    };
    return held;
  }
  ~EventSubscription() { reset(); }
  EventSubscription(EventSubscription&& other) noexcept
      : source_(std::move(other.source_)),
        token_(other.token_),
        remove_(std::exchange(other.remove_, nullptr)) {}
  EventSubscription& operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      source_ = std::move(other.source_);
      token_ = other.token_;
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  explicit operator bool() const { return remove_ != nullptr; }
  void reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove(source_.get(), token_);
    source_.reset();
  }

 private:
  ComPtr<IUnknown> source_;
  EventRegistrationToken token_{};
  void (*remove_)(IUnknown*, EventRegistrationToken) = nullptr;
};

}  // namespace orvanta::windows_shell
