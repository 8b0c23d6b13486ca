// The runtime's callbacks: a handler around a function, one subscription per event that
// removes itself, and a callback that reaches its object only while it lives.
#include "shells/windows/com_handler.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::windows_shell {
namespace {

struct Source;
// A handler interface of the runtime's kind: the sender, then the event's arguments.
struct IChangedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(Source* sender, IUnknown* args) = 0;
};
constexpr IID IID_IChangedHandler = {
    0x5b0d3c1e, 0x2a7f, 0x4c90, {0x8e, 0x11, 0x6d, 0x2b, 0x9f, 0x40, 0x73, 0xa5}};

}  // namespace

template <>
struct InterfaceId<IChangedHandler> {
  static const IID& id() { return IID_IChangedHandler; }
};
template <>
struct HandlerName<IChangedHandler> {
  static constexpr std::string_view value = "Changed";
};

namespace {

// An event source that keeps its subscribers by token, or refuses them with `refusal`.
struct Source : IUnknown {
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE add_Changed(IChangedHandler* handler, EventRegistrationToken* token) {
    if (FAILED(refusal)) return refusal;
    handler->AddRef();
    handlers.push_back(handler);
    token->value = static_cast<INT64>(handlers.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Changed(EventRegistrationToken token) {
    removed.push_back(token.value);
    handlers[static_cast<std::size_t>(token.value - 1)]->Release();
    return S_OK;
  }
  HRESULT raise() {
    HRESULT last = S_OK;
    for (auto* handler : handlers) last = handler->Invoke(this, nullptr);
    return last;
  }
  ULONG references = 1;
  HRESULT refusal = S_OK;
  std::vector<IChangedHandler*> handlers;
  std::vector<INT64> removed;
};

TEST(Subscribe, TheRegistrationRemovesItselfAndAFailureNamesTheEvent) {
  Source source;
  int calls = 0;
  {
    auto held = subscribe<&Source::add_Changed, &Source::remove_Changed>(
        source, [&](Source* sender, IUnknown*) {
          EXPECT_EQ(sender, &source);
          ++calls;
          return S_OK;
        });
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(source.raise(), S_OK);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(source.removed.empty());
  }
  EXPECT_EQ(source.removed, std::vector<INT64>{1});
  EXPECT_EQ(source.references, 1u);

  source.refusal = E_ACCESSDENIED;
  auto refused = subscribe<&Source::add_Changed, &Source::remove_Changed>(
      source, [](Source*, IUnknown*) { return S_OK; });
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message.find("subscribing to Changed"), std::string::npos)
      << refused.error().message;
  EXPECT_EQ(source.handlers.size(), 1u);
  EXPECT_EQ(source.removed, std::vector<INT64>{1});
}

TEST(ComHandler, AnswersItsOwnInterfaceAndNothingUnwindsIntoTheCaller) {
  auto handler = make_handler<IChangedHandler>([](Source*, IUnknown* args) -> HRESULT {
    if (args) throw std::runtime_error("a handler's own failure");
    return S_FALSE;
  });
  void* same = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IChangedHandler, &same), S_OK);
  EXPECT_EQ(same, handler.get());
  handler->Release();
  void* other = &same;
  EXPECT_EQ(handler->QueryInterface(IID_IStream, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(handler->Invoke(nullptr, nullptr), S_FALSE);
  // The exception stays on this side; the runtime hears only that the call failed.
  Source any;
  EXPECT_EQ(handler->Invoke(nullptr, &any), E_FAIL);
}

// An owner of callbacks that counts what reached it.
struct Owner {
  HRESULT on_both(Source*, IUnknown*) {
    ++both;
    return S_OK;
  }
  HRESULT on_args(IUnknown* args) {
    last_args = args;
    return S_OK;
  }
  HRESULT on_nothing() {
    ++nothing;
    return S_FALSE;
  }
  int both = 0, nothing = 0;
  IUnknown* last_args = nullptr;
  WeakSelf<Owner> self{this};
};

TEST(WeakSelf, ACallbackReachesItsOwnerOnlyWhileItLivesWithTheArgumentsItTakes) {
  Source sender;
  std::function<HRESULT(Source*, IUnknown*)> both, args, nothing;
  {
    Owner owner;
    both = owner.self.to<&Owner::on_both>();
    args = owner.self.to<&Owner::on_args>();
    nothing = owner.self.to<&Owner::on_nothing>();
    EXPECT_EQ(both(&sender, nullptr), S_OK);
    EXPECT_EQ(args(&sender, &sender), S_OK);  // the sender dropped, the arguments kept
    EXPECT_EQ(nothing(&sender, nullptr), S_FALSE);
    EXPECT_EQ(owner.both, 1);
    EXPECT_EQ(owner.last_args, &sender);
    EXPECT_EQ(owner.nothing, 1);
  }
  // After the owner is gone each answers S_OK and reaches nothing.
  EXPECT_EQ(both(&sender, nullptr), S_OK);
  EXPECT_EQ(args(&sender, nullptr), S_OK);
  EXPECT_EQ(nothing(&sender, nullptr), S_OK);
}

}  // namespace
}  // namespace orvanta::windows_shell
