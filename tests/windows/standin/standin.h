// The stand-in WebView2 runtime's shared pieces: the journal the test reads, the owner thread's
// queue of later work, and a reference-counted base for the fake objects.
#pragma once

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <WebView2.h>
#include <nlohmann/json.hpp>

namespace standin {

using Json = nlohmann::json;

// The folder of the journal and the command file: ORVANTA_STANDIN_DIR, or this DLL's own.
const std::filesystem::path& files_folder();

// Appends one line {"call": call, ...details} to the journal; each line is written whole and
// the file closed at once, so that a test reading it meanwhile sees whole lines only.
void journal(std::string_view call, Json details = Json::object());

// Runs `task` later from the owner thread's message loop, never inside the current call: the
// runtime calls completion and event handlers that way.
void later(std::function<void()> task);

// Makes the owner thread's hidden window (the queue and the command reader) on first use.
bool start_owner_loop();

// What the test asked the runtime to do wrong ("" for nothing): a step of the start
// (no-runtime, create-call, environment, controller, popup-controller: every controller after
// the first), or calls of the program's (failing_calls in standin_runtime.cpp), comma-separated.
const std::string& failure_mode();
// Whether the test made the program's call `method` ("Controller.put_Bounds") fail; a failing
// call is journaled as "failed-call" and answers E_FAIL.
bool fails(std::string_view method);

std::string utf8(const wchar_t* text);
std::wstring wide(const std::string& text);
// A copy the caller frees with CoTaskMemFree, as the runtime hands out strings.
LPWSTR co_string(const std::wstring& text);
inline LPWSTR co_string(const std::string& text) { return co_string(wide(text)); }

// A reference to a COM object that releases it in the end.
template <class Interface>
class Ref {
 public:
  Ref() = default;
  explicit Ref(Interface* adopted) : ptr_(adopted) {}
  static Ref share(Interface* borrowed) {
    if (borrowed) borrowed->AddRef();
    return Ref(borrowed);
  }
  Ref(const Ref& other) : ptr_(other.ptr_) {
    if (ptr_) ptr_->AddRef();
  }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~Ref() {
    if (ptr_) ptr_->Release();
  }
  Interface* get() const { return ptr_; }
  Interface* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // Hands a reference to an out-parameter of the program.
  Interface* give() const {
    if (ptr_) ptr_->AddRef();
    return ptr_;
  }

 private:
  Interface* ptr_ = nullptr;
};

// Counts the fake objects alive, so that a test can see the program released them all.
std::atomic<int>& live_objects();

// A fake runtime object: `Stub` (generated, every method E_NOTIMPL) with a reference count and
// QueryInterface for the interfaces of its chain the program may ask for. Each one's end is
// journaled as "released".
template <class Stub>
class Fake : public Stub {
 public:
  Fake(std::string name, std::initializer_list<IID> interfaces)
      : name_(std::move(name)), interfaces_(interfaces) {
    ++live_objects();
  }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    bool known = IsEqualIID(iid, IID_IUnknown);
    for (const IID& each : interfaces_) known = known || IsEqualIID(iid, each);
    if (!known) return E_NOINTERFACE;
    *out = static_cast<Stub*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      journal("released", {{"object", name_}, {"live", --live_objects()}});
      delete this;
    }
    return left;
  }

 protected:
  virtual ~Fake() = default;

 private:
  std::string name_;
  std::vector<IID> interfaces_;
  std::atomic<ULONG> references_{1};
};

// A new fake, its one reference owned by the answer.
template <class Object, class... Args>
Ref<Object> make(Args&&... args) {
  return Ref<Object>(new Object(std::forward<Args>(args)...));
}

// The subscribers of one event, by token, in the order they subscribed. `tag` goes into each
// of its journal lines (which web view it belongs to).
template <class Handler>
class Event {
 public:
  explicit Event(std::string name, Json tag = Json::object())
      : name_(std::move(name)), tag_(std::move(tag)) {}
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!handler || !token) return E_POINTER;
    token->value = ++last_token_;
    handlers_.emplace_back(token->value, Ref<Handler>::share(handler));
    Json details = tag_;
    details["token"] = token->value;
    journal("add_" + name_, details);
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    std::erase_if(handlers_, [&](const auto& each) { return each.first == token.value; });
    Json details = tag_;
    details["token"] = token.value;
    journal("remove_" + name_, details);
    return S_OK;
  }
  // Lets go of every subscriber at once, as the runtime does when the web view closes.
  void clear() { handlers_.clear(); }
  std::size_t size() const { return handlers_.size(); }
  // Calls every subscriber with (sender, args), on a copy, since a handler may unsubscribe.
  template <class Sender, class Args>
  void raise(Sender* sender, Args* args) {
    auto handlers = handlers_;
    for (auto& [token, handler] : handlers) handler->Invoke(sender, args);
  }

 private:
  std::string name_;
  Json tag_;
  INT64 last_token_ = 0;
  std::vector<std::pair<INT64, Ref<Handler>>> handlers_;
};

}  // namespace standin
