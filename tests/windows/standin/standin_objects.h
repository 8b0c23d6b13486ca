// The stand-in runtime's objects: the environment the program gets first, and the event
// arguments its web view raises. Each records what the program does with it.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "standin.h"
#include "webview2_stubs.h"

namespace standin {

// Answers the program's calls on event arguments from values held in members, and keeps what the
// program puts there (a cancel flag, a path, a response, a new window) in public members that the
// code raising the event can read afterwards. A new-window request takes the longest path:
// GetDeferral hands out a NewWindowDeferral that holds the arguments, its Complete queues
// conclude() through later(), and conclude() runs `finish` once. A download's arguments and its
// operation share one path, kept in the operation. Nothing here locks, and later() fills a queue
// that belongs to the owner thread, so calls are expected on that thread.
Ref<ICoreWebView2Environment> make_environment();

// Runs one command of the test on the owner thread: the table of commands in
// standin_web_view.cpp, the files it comes through in standin_runtime.cpp.
void run_command(const Json& command);

// An address the program reads from an event's arguments; a fresh copy each time, as the runtime's.
inline HRESULT give_string(const std::string& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = co_string(text);
  // A null copy means the allocation failed; `*out` is null then too, so no stale pointer goes
  // with the error.
  return *out ? S_OK : E_OUTOFMEMORY;
}

// BOOL is an int, so the answer is made exactly TRUE or FALSE. The setters below compare with
// FALSE in turn: put_Cancel(5) stores true, and get_Cancel then answers 1.
inline HRESULT give_bool(bool value, BOOL* out) {
  if (!out) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

class NavigationStartingArgs final : public Fake<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, bool user, UINT64 id)
      : Fake("NavigationStartingEventArgs", {IID_ICoreWebView2NavigationStartingEventArgs}),
        uri(std::move(uri)),
        user(user),
        id(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_string(uri, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return give_bool(user, out); }
  // A constant: this class keeps no state for redirects, so a program's branch for redirected
  // navigations is not reached through it.
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* out) override { return give_bool(false, out); }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return give_bool(cancel, out); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    // Written on each call, even one that puts the value already held: the journal shows calls,
    // not changes. The last value put is the one that counts.
    journal("NavigationStartingEventArgs.put_Cancel", {{"uri", uri}, {"cancel", value != FALSE}});
    cancel = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* out) override {
    if (!out) return E_POINTER;
    *out = id;
    return S_OK;
  }
  std::string uri;
  bool user;
  UINT64 id;
  bool cancel = false;
};

class WebMessageArgs final : public Fake<StubICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // `json` is the message as JSON; `text` is set where the page posted a string.
  WebMessageArgs(std::string source, std::string json, std::optional<std::string> text)
      : Fake("WebMessageReceivedEventArgs", {IID_ICoreWebView2WebMessageReceivedEventArgs}),
        source_(std::move(source)),
        json_(std::move(json)),
        text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give_string(source_, out); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
    return give_string(json_, out);
  }
  // `*out` is cleared before the message is looked at, so a caller that frees it after a failure
  // passes null, which CoTaskMemFree accepts.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Tests whether a string was posted, not whether it has characters: a posted "" gives S_OK and
    // an empty string, while a posted {"a":1}, with `text_` unset, fails here.
    if (!text_) return E_INVALIDARG;  // the runtime's answer for a message that is not a string
    return give_string(*text_, out);
  }

 private:
  std::string source_, json_;
  std::optional<std::string> text_;
};

// What window.open asked for; a feature not given answers "not specified", as the runtime's.
class WindowFeatures final : public Fake<StubICoreWebView2WindowFeatures> {
 public:
  explicit WindowFeatures(Json given)
      : Fake("WindowFeatures", {IID_ICoreWebView2WindowFeatures}), given_(std::move(given)) {}
  // A position needs both halves. Given only {"left": 40}, this answers FALSE, though get_Left
  // still answers 40 and get_Top answers 0, so a caller has to ask this before it trusts a 0.
  HRESULT STDMETHODCALLTYPE get_HasPosition(BOOL* out) override {
    return give_bool(given_.contains("left") && given_.contains("top"), out);
  }
  HRESULT STDMETHODCALLTYPE get_HasSize(BOOL* out) override {
    return give_bool(given_.contains("width") && given_.contains("height"), out);
  }
  HRESULT STDMETHODCALLTYPE get_Left(UINT32* out) override { return give("left", out); }
  HRESULT STDMETHODCALLTYPE get_Top(UINT32* out) override { return give("top", out); }
  HRESULT STDMETHODCALLTYPE get_Width(UINT32* out) override { return give("width", out); }
  HRESULT STDMETHODCALLTYPE get_Height(UINT32* out) override { return give("height", out); }

 private:
  // `given_` has to be a JSON object: value() throws on other kinds, null included, so a request
  // without features needs {}. The default's type also makes value() convert what it finds to
  // UINT32.
  HRESULT give(const char* name, UINT32* out) {
    if (!out) return E_POINTER;
    *out = given_.value(name, UINT32{0});
    return S_OK;
  }
  Json given_;
};

// The new-window request: its outcome is read when the event returns, or, once a deferral was
// taken, when the deferral completes. `decide` (the web view's) checks a web view put as
// NewWindow; `finish` carries out the outcome.
class NewWindowArgs final : public Fake<StubICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::string uri, bool user, Json features, Json tag)
      : Fake("NewWindowRequestedEventArgs", {IID_ICoreWebView2NewWindowRequestedEventArgs}),
        uri(std::move(uri)),
        user(user),
        features_(std::move(features)),
        tag_(std::move(tag)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_string(uri, out); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* out) override { return give_bool(user, out); }
  // Unlike put_NewWindow, this accepts a value after the request is over as well; `finish` has
  // already run by then.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    journal("NewWindowRequestedEventArgs.put_Handled",
            tagged({{"uri", uri}, {"handled", value != FALSE}}));
    handled = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return give_bool(handled, out); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* view) override {
    // Once set, or once the request is over, it cannot change.
    HRESULT result = new_window || finished ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : S_OK;
    Json adopted;
    // A null view skips `check`, and so does a put already refused above. `check` can turn the
    // result into a failure and fills `adopted` with what the journal shows as "new_view".
    if (SUCCEEDED(result) && view && check) result = check(view, adopted);
    // Journaled for refused puts too, with "ok" telling them apart.
    journal("NewWindowRequestedEventArgs.put_NewWindow", tagged({{"uri", uri},
                                                                 {"set", view != nullptr},
                                                                 {"new_view", adopted},
                                                                 {"ok", SUCCEEDED(result)}}));
    // Stored only on success. A view that `check` refused leaves `new_window` empty, so a later
    // put of another view can still succeed; after one view is stored, the next put gets
    // ERROR_INVALID_STATE.
    if (SUCCEEDED(result)) new_window = Ref<ICoreWebView2>::share(view);
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
    if (!out) return E_POINTER;
    *out = new_window.give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override;
  // Builds a new object on each call, so two calls give different pointers with equal answers.
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** out) override {
    if (!out) return E_POINTER;
    *out = make<WindowFeatures>(features_).give();
    return S_OK;
  }
  // The outcome is carried out: now, or when the deferral completes.
  void conclude() {
    // Each GetDeferral makes a deferral with its own completed flag, so two of them can both
    // complete; the first carries the request out and the second ends here.
    if (finished) return;
    // Set before `finish` runs, so that a put_NewWindow, GetDeferral or conclude() reached from
    // inside it finds the request over.
    finished = true;
    // The member is emptied before the call and the function destroyed after it. If it holds a
    // reference to these arguments, keeping it would keep both alive for good.
    if (finish) std::exchange(finish, {})();
    // Dropped for what it may hold, as `finish` is; put_NewWindow refuses a finished request
    // before it would need it.
    check = {};
  }
  // Adds the tag's entries to a journal line: tag {"view": 2} and details {"uri": "u"} give both
  // keys. On an equal key the tag's value wins, and a null tag adds nothing.
  Json tagged(Json details) const {
    for (const auto& [key, value] : tag_.items()) details[key] = value;
    return details;
  }

  std::string uri;
  bool user;
  // `deferred` is for the code that raises the event: when it is set, that code must leave the
  // request open. conclude() does not look at it, so calling it early would end a deferred
  // request.
  bool handled = false, deferred = false, finished = false;
  Ref<ICoreWebView2> new_window;
  // Both functions are set from outside after construction, and either may be left empty.
  std::function<HRESULT(ICoreWebView2*, Json&)> check;
  std::function<void()> finish;

 private:
  Json features_, tag_;
};

// The deferral of a new-window request: completing it lets the runtime carry the request out,
// later, from its loop.
class NewWindowDeferral final : public Fake<StubICoreWebView2Deferral> {
 public:
  explicit NewWindowDeferral(Ref<NewWindowArgs> args)
      : Fake("Deferral", {IID_ICoreWebView2Deferral}), args_(std::move(args)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    // Journaled before the repeat is refused, so a second Complete shows as "again": true.
    journal("Deferral.Complete", args_->tagged({{"uri", args_->uri}, {"again", completed_}}));
    if (completed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    completed_ = true;
    // The task holds the arguments, not the deferral, because the program may release the deferral
    // as soon as Complete returns.
    later([args = args_] { args->conclude(); });
    return S_OK;
  }

 private:
  // Keeps the request alive after its event has returned. Releasing the deferral without Complete
  // does not conclude the request.
  Ref<NewWindowArgs> args_;
  bool completed_ = false;
};

// Defined after NewWindowDeferral because it makes one, and that class's own code needs
// NewWindowArgs complete. A refused call leaves `deferred` as it was and is not journaled.
inline HRESULT STDMETHODCALLTYPE NewWindowArgs::GetDeferral(ICoreWebView2Deferral** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (finished) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  journal("NewWindowRequestedEventArgs.GetDeferral", tagged({{"uri", uri}}));
  deferred = true;
  *out = make<NewWindowDeferral>(Ref<NewWindowArgs>::share(this)).give();
  return S_OK;
}

class ResourceRequest final : public Fake<StubICoreWebView2WebResourceRequest> {
 public:
  explicit ResourceRequest(std::string uri)
      : Fake("WebResourceRequest", {IID_ICoreWebView2WebResourceRequest}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_string(uri_, out); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* out) override { return give_string("GET", out); }

 private:
  std::string uri_;
};

class ResourceResponse final : public Fake<StubICoreWebView2WebResourceResponse> {
 public:
  ResourceResponse(Ref<IStream> content, int status, std::string reason, std::string headers)
      : Fake("WebResourceResponse", {IID_ICoreWebView2WebResourceResponse}),
        content(std::move(content)),
        status(status),
        reason(std::move(reason)),
        headers(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* out) override {
    if (!out) return E_POINTER;
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* out) override {
    return give_string(reason, out);
  }
  // Hands out the held stream, not a clone, so a second reader starts where the first one stopped.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** out) override {
    if (!out) return E_POINTER;
    *out = content.give();
    return S_OK;
  }
  Ref<IStream> content;
  int status;
  std::string reason, headers;
};

class ResourceRequestedArgs final : public Fake<StubICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceRequestedArgs(std::string uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : Fake("WebResourceRequestedEventArgs", {IID_ICoreWebView2WebResourceRequestedEventArgs}),
        request_(make<ResourceRequest>(std::move(uri))),
        context_(context) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** out) override {
    if (!out) return E_POINTER;
    *out = request_.give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* out) override {
    if (!out) return E_POINTER;
    *out = context_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    // A failure chosen by the test comes before any change, so a response put earlier stays in
    // place.
    if (fails("WebResourceRequestedEventArgs.put_Response")) return E_FAIL;
    // Only responses of this environment can be put here; the runtime refuses others.
    auto* ours = dynamic_cast<ResourceResponse*>(value);
    // Null passes this test, as the cast of null is null too, and replaces the earlier response. A
    // foreign object casts to null while `value` is not, and is refused with the earlier response
    // kept.
    if (value && !ours) return E_INVALIDARG;
    response = Ref<ResourceResponse>::share(ours);
    return S_OK;
  }
  Ref<ResourceResponse> response;

 private:
  Ref<ResourceRequest> request_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
};

class DownloadOperation final : public Fake<StubICoreWebView2DownloadOperation> {
 public:
  DownloadOperation(std::string uri, std::string path)
      : Fake("DownloadOperation", {IID_ICoreWebView2DownloadOperation}),
        uri(std::move(uri)),
        path(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    return state_changed.add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken token) override {
    return state_changed.remove(token);
  }
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override { return give_string(uri, out); }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* out) override {
    if (!out) return E_POINTER;
    *out = -1;  // unknown, as for a response without a length
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* out) override {
    if (!out) return E_POINTER;
    *out = received;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    return give_string(path, out);
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override {
    if (!out) return E_POINTER;
    *out = state;
    return S_OK;
  }
  // `path` is also what DownloadStartingArgs reads and writes, so a path put there shows in this
  // object's get_ResultFilePath at once.
  std::string uri, path;
  INT64 received = 0;
  // Setting this or `received` raises nothing. Set them before raising `state_changed`, since a
  // handler learns the new state by asking get_State.
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  Event<ICoreWebView2StateChangedEventHandler> state_changed{"StateChanged"};
};

class DownloadStartingArgs final : public Fake<StubICoreWebView2DownloadStartingEventArgs> {
 public:
  // The operation must not be null: the path methods and put_Cancel use it without a test.
  explicit DownloadStartingArgs(Ref<DownloadOperation> operation)
      : Fake("DownloadStartingEventArgs", {IID_ICoreWebView2DownloadStartingEventArgs}),
        operation(std::move(operation)) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    if (!out) return E_POINTER;
    *out = operation.give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* out) override { return give_bool(cancel, out); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    journal("DownloadStartingEventArgs.put_Cancel",
            {{"uri", operation->uri}, {"cancel", value != FALSE}});
    cancel = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    return give_string(operation->path, out);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR value) override {
    if (!value) return E_POINTER;
    // Comes after the null test, so a null path gets E_POINTER even when the test asked for this
    // call to fail. On either failure the operation keeps its old path.
    if (fails("DownloadStartingEventArgs.put_ResultFilePath")) return E_FAIL;
    journal("DownloadStartingEventArgs.put_ResultFilePath",
            {{"uri", operation->uri}, {"path", utf8(value)}});
    operation->path = utf8(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* out) override { return give_bool(handled, out); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    // Only stored: this setter writes no journal line, unlike put_Cancel.
    handled = value != FALSE;
    return S_OK;
  }
  Ref<DownloadOperation> operation;
  bool cancel = false, handled = false;
};

// Carries just the kind of process that ended. Making one changes no other object, so the effects
// of the failure have to be applied separately.
class ProcessFailedArgs final : public Fake<StubICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : Fake("ProcessFailedEventArgs", {IID_ICoreWebView2ProcessFailedEventArgs}), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    if (!out) return E_POINTER;
    *out = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

}  // namespace standin
