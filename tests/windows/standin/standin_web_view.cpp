// The environment, the controller and the web view of the stand-in runtime, and the test's
// commands that act as the page, the user or the browser process would (and, for a menu the
// program shows, as the system would for the user's choice).
#include <filesystem>
#include <fstream>
#include <map>

#include "standin_objects.h"

namespace standin {
namespace {

const HRESULT browser_gone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// WebView2's filter syntax: `*` stands for any run of characters, everything else for itself.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

// The whole content of a response, read from its start.
std::string read_all(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  char buffer[4096];
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got > 0) bytes.append(buffer, got);
  return bytes;
}

class Settings final : public Fake<StubICoreWebView2Settings> {
 public:
  Settings() : Fake("Settings", {IID_ICoreWebView2Settings}) {}
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* out) override { return give_bool(dev_tools_, out); }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    journal("Settings.put_AreDevToolsEnabled", {{"value", value != FALSE}});
    dev_tools_ = value != FALSE;
    return S_OK;
  }

 private:
  bool dev_tools_ = true;
};

class WebView;
WebView* current = nullptr;  // the one the commands act on; the owner thread's alone
int responses_written = 0;

class WebView final : public Fake<StubICoreWebView2_4> {
 public:
  WebView(HWND parent, Ref<ICoreWebView2Environment> environment)
      : Fake("WebView", {IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4}),
        parent_(parent), environment_(std::move(environment)), settings_(make<Settings>()) {
    current = this;
  }
  ~WebView() override {
    if (current == this) current = nullptr;
  }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    if (!out) return E_POINTER;
    *out = settings_.give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give_string(source_, out); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (failed_) return browser_gone;
    if (!uri) return E_INVALIDARG;
    journal("WebView.Navigate", {{"uri", utf8(uri)}});
    later([self = Ref<WebView>::share(this), target = utf8(uri)] { self->navigation(target, false); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (failed_) return browser_gone;
    const std::string text = utf8(script);
    // Only the script's size and its first line: the journal stays readable.
    journal("WebView.AddScriptToExecuteOnDocumentCreated",
            {{"length", text.size()}, {"first_line", text.substr(0, text.find('\n'))}});
    if (handler) {
      later([completed = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler),
             id = ++scripts_] { completed->Invoke(S_OK, std::to_wstring(id).c_str()); });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (failed_) return browser_gone;
    journal("WebView.PostWebMessageAsJson", {{"json", utf8(json)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    if (failed_) return browser_gone;
    journal("WebView.PostWebMessageAsString", {{"text", utf8(text)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    if (!uri) return E_INVALIDARG;
    journal("WebView.AddWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    filters_.emplace_back(utf8(uri), context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    journal("WebView.RemoveWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    std::erase(filters_, std::pair(utf8(uri), context));
    return S_OK;
  }

#define STANDIN_EVENT(Name, Handler, member)                                                      \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    return member.add(handler, token);                                                             \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override { return member.remove(token); }
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, navigation_starting_)
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, resource_requested_)
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, web_message_)
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_)
  STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_starting_)
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
#undef STANDIN_EVENT

  // The controller closed: the runtime lets go of every handler still subscribed.
  void close() {
    const std::size_t left = navigation_starting_.size() + resource_requested_.size() + web_message_.size() +
                             new_window_.size() + download_starting_.size() + process_failed_.size();
    journal("subscribers-at-close", {{"count", left}});
    closed_ = true;
    navigation_starting_ = Event<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting");
    resource_requested_ = Event<ICoreWebView2WebResourceRequestedEventHandler>("WebResourceRequested");
    web_message_ = Event<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived");
    new_window_ = Event<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested");
    download_starting_ = Event<ICoreWebView2DownloadStartingEventHandler>("DownloadStarting");
    process_failed_ = Event<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed");
    downloads_.clear();
    if (current == this) current = nullptr;
  }

  // A navigation of the top-level document: NavigationStarting, then (unless cancelled) the
  // document's request.
  void navigation(const std::string& uri, bool user) {
    auto args = make<NavigationStartingArgs>(uri, user, ++navigations_);
    navigation_starting_.raise(this, args.get());
    journal("navigation", {{"uri", uri}, {"cancelled", args->cancel}});
    if (args->cancel) return;
    source_ = uri;
    request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  }

  // A request of the page: answered by WebResourceRequested where a filter matches, else it
  // would go to the network (recorded, never made).
  void request(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    const bool filtered = std::any_of(filters_.begin(), filters_.end(), [&](const auto& filter) {
      return (filter.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.second == context) &&
             matches(filter.first, uri);
    });
    if (!filtered) {
      journal("network-request", {{"uri", uri}});
      return;
    }
    auto args = make<ResourceRequestedArgs>(uri, context);
    resource_requested_.raise(this, args.get());
    if (!args->response) {
      journal("response", {{"uri", uri}, {"from", "network"}});
      return;
    }
    // The body goes to a file of its own, so that a test compares it byte for byte.
    const std::string body = read_all(args->response->content.get());
    const std::string name = "standin-response-" + std::to_string(++responses_written) + ".body";
    std::ofstream(files_folder() / name, std::ios::binary) << body;
    journal("response", {{"uri", uri}, {"from", "handler"}, {"status", args->response->status},
                         {"reason", args->response->reason}, {"headers", args->response->headers},
                         {"length", body.size()}, {"body_file", name}});
  }

  void message(const std::string& source, const std::string& json, std::optional<std::string> text) {
    auto args = make<WebMessageArgs>(source, json, std::move(text));
    journal("raise-WebMessageReceived", {{"source", source}, {"subscribers", web_message_.size()}});
    web_message_.raise(this, args.get());
  }

  void new_window(const std::string& uri, bool user) {
    auto args = make<NewWindowArgs>(uri, user);
    new_window_.raise(this, args.get());
    // Neither handled nor given a web view: the runtime opens a pop-up of its own.
    const bool popup = !args->handled && !args->new_window;
    journal("new-window", {{"uri", uri}, {"handled", args->handled}, {"popup_opened", popup}});
  }

  void download(const std::string& uri, const std::string& proposed) {
    auto operation = make<DownloadOperation>(uri, proposed);
    auto args = make<DownloadStartingArgs>(operation);
    download_starting_.raise(this, args.get());
    journal("download", {{"uri", uri}, {"cancelled", args->cancel}, {"path", operation->path}});
    if (!args->cancel) downloads_[uri] = operation;
  }

  // The end of a download: completed ones are written where the program asked.
  void download_end(const std::string& uri, bool completed, INT64 bytes) {
    auto found = downloads_.find(uri);
    if (found == downloads_.end()) {
      journal("download-end-unknown", {{"uri", uri}});
      return;
    }
    auto operation = found->second;
    downloads_.erase(found);
    operation->received = bytes;
    operation->state = completed ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    if (completed) {
      std::ofstream(std::filesystem::path(wide(operation->path)), std::ios::binary)
          << std::string(static_cast<std::size_t>(bytes), 'x');
    }
    journal("raise-StateChanged", {{"uri", uri}, {"subscribers", operation->state_changed.size()}});
    operation->state_changed.raise(operation.get(), static_cast<IUnknown*>(nullptr));
  }

  void process_failed() {
    failed_ = true;
    auto args = make<ProcessFailedArgs>();
    journal("raise-ProcessFailed", {{"subscribers", process_failed_.size()}});
    process_failed_.raise(this, args.get());
  }

  HWND parent() const { return parent_; }

 private:
  HWND parent_;
  Ref<ICoreWebView2Environment> environment_;
  Ref<Settings> settings_;
  std::string source_ = "about:blank";
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
  std::map<std::string, Ref<DownloadOperation>> downloads_;
  UINT64 navigations_ = 0;
  int scripts_ = 0;
  bool failed_ = false, closed_ = false;
  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting_{"NavigationStarting"};
  Event<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_{"WebResourceRequested"};
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_{"WebMessageReceived"};
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_{"NewWindowRequested"};
  Event<ICoreWebView2DownloadStartingEventHandler> download_starting_{"DownloadStarting"};
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed_{"ProcessFailed"};
};

class Controller final : public Fake<StubICoreWebView2Controller2> {
 public:
  Controller(HWND parent, Ref<WebView> view)
      : Fake("Controller", {IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2}),
        parent_(parent), view_(std::move(view)) {}
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    if (!out) return E_POINTER;
    *out = view_ ? static_cast<ICoreWebView2*>(view_.give()) : nullptr;
    return view_ ? S_OK : browser_gone;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override { return give_bool(visible_, out); }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    journal("Controller.put_IsVisible", {{"value", value != FALSE}});
    visible_ = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    if (!out) return E_POINTER;
    *out = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    journal("Controller.put_Bounds", {{"left", value.left}, {"top", value.top}, {"right", value.right}, {"bottom", value.bottom}});
    bounds_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    journal("Controller.MoveFocus", {{"reason", reason}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    journal("Controller.NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    journal("Controller.Close", {{"parent_alive", IsWindow(parent_) != FALSE}});
    if (view_) view_->close();
    view_ = Ref<WebView>();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    journal("Controller2.put_DefaultBackgroundColor", {{"a", value.A}, {"r", value.R}, {"g", value.G}, {"b", value.B}});
    return S_OK;
  }

 private:
  HWND parent_;
  Ref<WebView> view_;
  bool visible_ = false;
  RECT bounds_{};
};

class Environment final : public Fake<StubICoreWebView2Environment> {
 public:
  Environment() : Fake("Environment", {IID_ICoreWebView2Environment}) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    journal("Environment.CreateCoreWebView2Controller", {{"parent_is_window", IsWindow(parent) != FALSE}});
    if (!handler) return E_POINTER;
    if (!IsWindow(parent)) return E_INVALIDARG;
    auto completed = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    later([completed, parent, self = Ref<ICoreWebView2Environment>::share(this)] {
      if (failure_mode() == "controller") {
        journal("controller-completed", {{"result", "E_FAIL"}});
        completed->Invoke(E_FAIL, nullptr);
        return;
      }
      auto controller = make<Controller>(parent, make<WebView>(parent, self));
      journal("controller-completed", {{"result", "S_OK"}});
      completed->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** out) override {
    if (!out) return E_POINTER;
    *out = make<ResourceResponse>(Ref<IStream>::share(content), status, utf8(reason), utf8(headers)).give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override { return give_string("0.0.0.0 stand-in", out); }
};

bool flag(const Json& command, const char* name) { return command.value(name, false); }

// What the user does to the window through its frame (or the window manager for them): "show":
// "maximize" maximises it, "frame" [left, top, right, bottom] moves and sizes it. Both reach
// the window as the system's own messages do, inside these calls.
void place(HWND window, const Json& command) {
  if (command.value("show", "") == "maximize") ShowWindow(window, SW_MAXIMIZE);
  if (command.contains("frame")) {
    const auto frame = command["frame"].get<std::vector<int>>();
    if (frame.size() == 4) {
      SetWindowPos(window, nullptr, frame[0], frame[1], frame[2] - frame[0], frame[3] - frame[1],
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

}  // namespace

Ref<ICoreWebView2Environment> make_environment() { return Ref<ICoreWebView2Environment>(new Environment()); }

void run_command(const Json& command) {
  const std::string what = command.value("do", "");
  WebView* view = current;
  if (what == "report") {
    HWND window = view ? view->parent() : nullptr;
    RECT frame{};
    if (window) GetWindowRect(window, &frame);
    journal("report", {{"web_view", view != nullptr}, {"live_objects", live_objects().load()},
                       {"visible", window && IsWindowVisible(window)}, {"iconic", window && IsIconic(window)},
                       {"maximized", window && IsZoomed(window)},
                       {"frame", {frame.left, frame.top, frame.right, frame.bottom}}});
    return;
  }
  if (what == "menu") {
    // A menu item chosen, as the system tells the window that owns the menu (the tray's):
    // WM_COMMAND with the item's id, to a window of this thread found by its class.
    const std::wstring wanted = wide(command.value("window_class", ""));
    std::pair<const std::wstring*, HWND> search{&wanted, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM found) -> BOOL {
      auto* search = reinterpret_cast<std::pair<const std::wstring*, HWND>*>(found);
      wchar_t name[256];
      if (GetClassNameW(window, name, 256) && *search->first == name) {
        search->second = window;
        return FALSE;
      }
      return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    const bool posted = search.second &&
        PostMessageW(search.second, WM_COMMAND, MAKEWPARAM(command.value("item", 0), 0), 0);
    journal("menu", {{"posted", posted}});
    return;
  }
  if (!view) {
    journal("command-without-web-view", {{"do", what}});
    return;
  }
  Ref<WebView> keep = Ref<WebView>::share(view);  // a handler may close the window meanwhile
  if (what == "navigate") {
    view->navigation(command.value("uri", ""), flag(command, "user"));
  } else if (what == "request") {
    view->request(command.value("uri", ""), static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(
                                                command.value("context", int{COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH})));
  } else if (what == "message") {
    const std::string source = command.value("source", "");
    if (flag(command, "frame")) {
      // A frame's message is raised on its ICoreWebView2Frame, to which the program never subscribes.
      journal("frame-message-not-raised", {{"source", source}});
    } else if (command.contains("text")) {
      const std::string text = command["text"].get<std::string>();
      view->message(source, Json(text).dump(), text);
    } else {
      view->message(source, command.value("json", Json()).dump(), std::nullopt);
    }
  } else if (what == "new-window") {
    view->new_window(command.value("uri", ""), flag(command, "user"));
  } else if (what == "download") {
    view->download(command.value("uri", ""), command.value("path", ""));
  } else if (what == "download-end") {
    view->download_end(command.value("uri", ""), command.value("state", "completed") == "completed",
                       command.value("bytes", INT64{0}));
  } else if (what == "place") {
    place(view->parent(), command);
  } else if (what == "close") {
    PostMessageW(view->parent(), WM_CLOSE, 0, 0);
  } else if (what == "process-failed") {
    view->process_failed();
  } else {
    journal("unknown-command", {{"do", what}});
  }
}

}  // namespace standin
