// WebView2 reports completions and events through small COM interfaces with one Invoke each.
// ComHandler implements any of them around a function, with its own reference count; every
// other reference is held in a ComPtr, so no feature code counts references by hand. Every
// Invoke passes through at_edge, so nothing unwinds into the runtime.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

#include "base/edge.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

template <class Interface, class Signature>
class ComHandler;

template <class Interface, class... Args>
class ComHandler<Interface, HRESULT(Args...)> final : public Interface {
 public:
  ComHandler(REFIID iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    HRESULT result = E_FAIL;
    at_edge("web view callback", [&] { result = fn_(args...); });
    return result;
  }

 private:
  ~ComHandler() = default;
  IID iid_;
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> references_{1};
};

// A handler for `Interface` (whose IID is `iid`) around `fn`; the answer holds the only
// reference until it is handed to the runtime.
template <class Interface, class Signature, class Fn>
ComPtr<Interface> make_handler(REFIID iid, Fn&& fn) {
  ComPtr<Interface> handler;
  *handler.put() = new ComHandler<Interface, Signature>(iid, std::forward<Fn>(fn));
  return handler;
}

}  // namespace orvanta::windows_shell
