// WebView2 reports completions and events through small COM interfaces with one Invoke each.
// ComHandler implements any of them around a function, with its own reference count; every
// other reference is held in a ComPtr, so no feature code counts references by hand. Every
// Invoke passes through at_edge, so nothing unwinds into the runtime.
//
// An event is subscribed to in one call, subscribe<&Source::add_X, &Source::remove_X>(source,
// callback), whose registration removes itself when it goes; a callback reaches its object
// through WeakSelf, so one that comes after the object is gone does nothing.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/edge.h"
#include "ports/error.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

// The IID of a handler interface (`static const IID& id()`) and the event it reports, for the
// log (`static constexpr std::string_view value`). Each interface the shell implements has its
// entries (webview2_handlers.h); one without them does not compile.
template <class Interface>
struct InterfaceId;
template <class Interface>
struct HandlerName;

template <class Interface, class Signature>
class ComHandler;

template <class Interface, class... Args>
class ComHandler<Interface, HRESULT(Args...)> final : public Interface {
 public:
  explicit ComHandler(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, InterfaceId<Interface>::id())) {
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
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> references_{1};
};

// The signature of a handler interface's Invoke.
template <class Method>
struct InvokeSignature;
template <class Interface, class... Args>
struct InvokeSignature<HRESULT (Interface::*)(Args...)> {
  using type = HRESULT(Args...);
};

// A handler for `Interface` around `fn`; the answer holds the only reference until it is handed
// to the runtime.
template <class Interface, class Fn>
ComPtr<Interface> make_handler(Fn&& fn) {
  using Signature = typename InvokeSignature<decltype(&Interface::Invoke)>::type;
  ComPtr<Interface> handler;
  *handler.put() = new ComHandler<Interface, Signature>(std::forward<Fn>(fn));
  return handler;
}

// The way the runtime's callbacks reach the object that owns this: each callback holds it
// weakly, so one that comes after the object is gone (a completion cannot be called off) does
// nothing and answers S_OK. The owner declares it as its last member, so it goes first.
template <class T>
class WeakSelf {
 public:
  explicit WeakSelf(T* self) : self_(std::make_shared<T*>(self)) {}
  ~WeakSelf() { *self_ = nullptr; }
  WeakSelf(const WeakSelf&) = delete;
  WeakSelf& operator=(const WeakSelf&) = delete;

  // A callback that calls `Member` with the callback's arguments, or with its last ones where
  // the member takes fewer: an event's sender is the web view the member knows already.
  template <auto Member>
  auto to() const {
    return [weak = std::weak_ptr<T*>(self_)](auto... args) -> HRESULT {
      const auto self = weak.lock();
      return self && *self ? call_with_last<Member>(*self, args...) : S_OK;
    };
  }

 private:
  template <auto Member, class First, class... Rest>
  static HRESULT call_with_last(T* self, First first, Rest... rest) {
    if constexpr (std::is_invocable_v<decltype(Member), T*, First, Rest...>) {
      return std::invoke(Member, self, first, rest...);
    } else {
      return call_with_last<Member>(self, rest...);
    }
  }
  template <auto Member>
  static HRESULT call_with_last(T* self) {
    return std::invoke(Member, self);
  }

  std::shared_ptr<T*> self_;
};

// The source and handler interface of an add_X method.
template <class Method>
struct AddMethod;
template <class Source, class Handler>
struct AddMethod<HRESULT (Source::*)(Handler*, EventRegistrationToken*)> {
  using source = Source;
  using handler = Handler;
};

// Subscribes `callback` (any callable with the handler's Invoke arguments) to `source`'s event.
// The error names the event; the caller passes it on or logs it, never drops it.
template <auto Add, auto Remove, class Callback>
Result<EventSubscription> subscribe(typename AddMethod<decltype(Add)>::source& source,
                                    Callback&& callback) {
  using Handler = typename AddMethod<decltype(Add)>::handler;
  auto handler = make_handler<Handler>(std::forward<Callback>(callback));
  EventRegistrationToken token{};
  if (const HRESULT added = (source.*Add)(handler.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "subscribing to " + std::string(HandlerName<Handler>::value),
                        added);
  }
  return EventSubscription::hold<Remove>(&source, token);
}

}  // namespace orvanta::windows_shell
