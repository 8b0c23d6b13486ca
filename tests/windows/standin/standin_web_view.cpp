// The environment, the controller and the web view of the stand-in runtime, and the test's
// commands that act as the page, the user or the browser process would (and, for a menu the
// program shows, as the system would for the user's choice).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "standin_objects.h"
#include "standin_system.h"

namespace standin {
namespace {

const HRESULT browser_gone = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// Which browser process the objects made now belong to: each failure of one ends it for every
// object made before, and what is made afterwards belongs to the next.
int browser_process = 0;

// The kinds of ProcessFailed a test can raise, by the name its command gives.
struct FailureKind {
  const char* name;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};
constexpr FailureKind failure_kinds[] = {
    {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
    {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
    {"render-unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
    {"frame-render", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
    {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
};

// A document's address as it is requested: the fragment never leaves the page.
std::string without_fragment(const std::string& uri) { return uri.substr(0, uri.find('#')); }

// WebView2's filter syntax: `*` stands for any run of characters, everything else for itself.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         matches(pattern.substr(1), text.substr(1));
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
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* out) override {
    return give_bool(dev_tools_, out);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override {
    journal("Settings.put_AreDevToolsEnabled", {{"value", value != FALSE}});
    dev_tools_ = value != FALSE;
    return S_OK;
  }

 private:
  bool dev_tools_ = true;
};

class WebView;
// The web views not closed yet, in the order they were made: the first is the main window's,
// which commands act on unless they name another by its number. The owner thread's alone.
std::vector<WebView*> open_views;
int views_made = 0;
HWND main_parent = nullptr;

// A web view's number: 1 for every one made in the main window (the first web view's window),
// so that a web view made again there after its browser process ended is still the main one;
// the pop-ups' count on from 2.
int view_number(HWND parent) {
  if (!main_parent) main_parent = parent;
  if (parent == main_parent) return 1;
  return ++views_made < 2 ? (views_made = 2) : views_made;
}
int responses_written = 0;

// The journal's tag of the web view numbered `number`: none for the first, so that the main
// window's lines read the same whether pop-ups exist or not.
Json view_tag(int number) { return number == 1 ? Json::object() : Json{{"view", number}}; }

class WebView final : public Fake<StubICoreWebView2_4> {
 public:
  WebView(HWND parent, Ref<ICoreWebView2Environment> environment)
      : Fake("WebView",
             {IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4}),
        number_(view_number(parent)),
        parent_(parent),
        environment_(std::move(environment)),
        settings_(make<Settings>()) {
    open_views.push_back(this);
  }
  ~WebView() override { std::erase(open_views, this); }

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    if (gone()) return browser_gone;
    if (!out) return E_POINTER;
    *out = settings_.give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override { return give_string(source_, out); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (gone()) return browser_gone;
    if (!uri) return E_INVALIDARG;
    note("WebView.Navigate", {{"uri", utf8(uri)}});
    navigated_ = true;
    later([self = Ref<WebView>::share(this), target = utf8(uri)] {
      self->navigation(target, false);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    if (gone()) return browser_gone;
    const std::string text = utf8(script);
    // Only the script's size and its first line: the journal stays readable.
    note("WebView.AddScriptToExecuteOnDocumentCreated",
         {{"length", text.size()}, {"first_line", text.substr(0, text.find('\n'))}});
    if (handler) {
      later(
          [completed = Ref<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(
               handler),
           id = ++scripts_] { completed->Invoke(S_OK, std::to_wstring(id).c_str()); });
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (gone()) return browser_gone;
    if (fails("WebView.PostWebMessageAsJson")) return E_FAIL;
    note("WebView.PostWebMessageAsJson", {{"json", utf8(json)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    if (gone()) return browser_gone;
    note("WebView.PostWebMessageAsString", {{"text", utf8(text)}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    if (gone()) return browser_gone;
    if (!uri) return E_INVALIDARG;
    note("WebView.AddWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    filters_.emplace_back(utf8(uri), context);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    note("WebView.RemoveWebResourceRequestedFilter", {{"uri", utf8(uri)}, {"context", context}});
    std::erase(filters_, std::pair(utf8(uri), context));
    return S_OK;
  }

#define STANDIN_EVENT(Name, Handler, member)                                                       \
  HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token) override { \
    return gone() ? browser_gone : member.add(handler, token);                                     \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                 \
    return gone() ? browser_gone : member.remove(token);                                           \
  }
  STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
                navigation_starting_)
  STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
                resource_requested_)
  STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, web_message_)
  STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, new_window_)
  STANDIN_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler, download_starting_)
  STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
  STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler,
                window_close_requested_)
#undef STANDIN_EVENT

  // The controller closed: the runtime lets go of every handler still subscribed.
  void close() {
    const std::size_t left = navigation_starting_.size() + resource_requested_.size() +
                             web_message_.size() + new_window_.size() + download_starting_.size() +
                             process_failed_.size() + window_close_requested_.size();
    note("subscribers-at-close", {{"count", left}});
    closed_ = true;
    navigation_starting_.clear();
    resource_requested_.clear();
    web_message_.clear();
    new_window_.clear();
    download_starting_.clear();
    process_failed_.clear();
    window_close_requested_.clear();
    downloads_.clear();
    std::erase(open_views, this);
  }

  // A navigation of the top-level document: NavigationStarting, then (unless cancelled) the
  // document's request.
  void navigation(const std::string& uri, bool user) {
    navigated_ = true;
    auto args = make<NavigationStartingArgs>(uri, user, ++navigations_);
    navigation_starting_.raise(this, args.get());
    note("navigation", {{"uri", uri}, {"cancelled", args->cancel}});
    if (args->cancel) return;
    source_ = uri;
    request(without_fragment(uri), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  }

  // A request of the page: answered by WebResourceRequested where a filter matches, else it
  // would go to the network (recorded, never made).
  void request(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    const bool filtered = std::any_of(filters_.begin(), filters_.end(), [&](const auto& filter) {
      return (filter.second == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.second == context) &&
             matches(filter.first, uri);
    });
    if (!filtered) {
      note("network-request", {{"uri", uri}});
      return;
    }
    auto args = make<ResourceRequestedArgs>(uri, context);
    resource_requested_.raise(this, args.get());
    if (!args->response) {
      note("response", {{"uri", uri}, {"from", "network"}});
      return;
    }
    // The body goes to a file of its own, so that a test compares it byte for byte.
    const std::string body = read_all(args->response->content.get());
    const std::string name = "standin-response-" + std::to_string(++responses_written) + ".body";
    std::ofstream(files_folder() / name, std::ios::binary) << body;
    note("response", {{"uri", uri},
                      {"from", "handler"},
                      {"status", args->response->status},
                      {"reason", args->response->reason},
                      {"headers", args->response->headers},
                      {"length", body.size()},
                      {"body_file", name}});
  }

  void message(const std::string& source, const std::string& json,
               std::optional<std::string> text) {
    auto args = make<WebMessageArgs>(source, json, std::move(text));
    note("raise-WebMessageReceived", {{"source", source}, {"subscribers", web_message_.size()}});
    web_message_.raise(this, args.get());
  }

  // A page's request for a new window. Its outcome is read once the handlers returned, or, if
  // one took a deferral, once that completes: a web view put as NewWindow is navigated to the
  // address (its NavigationStarting first); handled without one, nothing opens; neither, and
  // the runtime opens a pop-up of its own.
  void new_window(const std::string& uri, bool user, const Json& features) {
    auto args = make<NewWindowArgs>(uri, user, features, tag_);
    args->check = [self = Ref<WebView>::share(this)](ICoreWebView2* given,
                                                     Json& adopted) -> HRESULT {
      // Only a web view of this environment that has not navigated yet can take the pop-up.
      auto* view = dynamic_cast<WebView*>(given);
      if (!view || view->environment_.get() != self->environment_.get()) return E_INVALIDARG;
      adopted = view->number_;
      return view->navigated_ ? E_INVALIDARG : S_OK;
    };
    args->finish = [self = Ref<WebView>::share(this), args = args.get()] {
      self->new_window_outcome(*args);
    };
    new_window_.raise(this, args.get());
    if (args->deferred) {
      note("new-window-deferred", {{"uri", uri}});
      return;
    }
    args->conclude();
  }

  void new_window_outcome(NewWindowArgs& args) {
    auto* adopted = dynamic_cast<WebView*>(args.new_window.get());
    const bool popup = !args.handled && !adopted;
    note("new-window", {{"uri", args.uri},
                        {"handled", args.handled},
                        {"popup_opened", popup},
                        {"new_view", adopted ? Json(adopted->number_) : Json()}});
    if (adopted) {
      later([view = Ref<WebView>::share(adopted), uri = args.uri, user = args.user] {
        if (!view->closed_) view->navigation(uri, user);
      });
    }
  }

  void window_close_requested() {
    note("raise-WindowCloseRequested", {{"subscribers", window_close_requested_.size()}});
    window_close_requested_.raise(this, static_cast<IUnknown*>(nullptr));
  }

  void download(const std::string& uri, const std::string& proposed) {
    auto operation = make<DownloadOperation>(uri, proposed);
    auto args = make<DownloadStartingArgs>(operation);
    download_starting_.raise(this, args.get());
    note("download", {{"uri", uri}, {"cancelled", args->cancel}, {"path", operation->path}});
    if (!args->cancel) downloads_[uri] = operation;
  }

  // The end of a download: completed ones are written where the program asked.
  void download_end(const std::string& uri, bool completed, INT64 bytes) {
    auto found = downloads_.find(uri);
    if (found == downloads_.end()) {
      note("download-end-unknown", {{"uri", uri}});
      return;
    }
    auto operation = found->second;
    downloads_.erase(found);
    operation->received = bytes;
    operation->state =
        completed ? COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED : COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
    if (completed) {
      std::ofstream(std::filesystem::path(wide(operation->path)), std::ios::binary)
          << std::string(static_cast<std::size_t>(bytes), 'x');
    }
    note("raise-StateChanged", {{"uri", uri}, {"subscribers", operation->state_changed.size()}});
    operation->state_changed.raise(operation.get(), static_cast<IUnknown*>(nullptr));
  }

  // A process behind the web view ended. Only the browser process's end ends the web view (and
  // every object of that process); any other process the runtime starts again by itself.
  void process_failed(const FailureKind& failure) {
    if (failure.kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) ++browser_process;
    auto args = make<ProcessFailedArgs>(failure.kind);
    note("raise-ProcessFailed", {{"kind", failure.name}, {"subscribers", process_failed_.size()}});
    process_failed_.raise(this, args.get());
  }

  HWND parent() const { return parent_; }
  bool gone() const { return browser_process_ != browser_process; }
  int number() const { return number_; }
  const Json& tag() const { return tag_; }
  void note(std::string_view call, Json details = Json::object()) const {
    for (const auto& [key, value] : tag_.items()) details[key] = value;
    journal(call, std::move(details));
  }

 private:
  // First, since the events below take the tag.
  int number_;
  Json tag_ = view_tag(number_);
  HWND parent_;
  Ref<ICoreWebView2Environment> environment_;
  Ref<Settings> settings_;
  std::string source_ = "about:blank";
  std::vector<std::pair<std::string, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;
  std::map<std::string, Ref<DownloadOperation>> downloads_;
  UINT64 navigations_ = 0;
  int scripts_ = 0;
  int browser_process_ = browser_process;
  bool closed_ = false, navigated_ = false;
  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting_{"NavigationStarting",
                                                                          tag_};
  Event<ICoreWebView2WebResourceRequestedEventHandler> resource_requested_{"WebResourceRequested",
                                                                           tag_};
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_{"WebMessageReceived", tag_};
  Event<ICoreWebView2NewWindowRequestedEventHandler> new_window_{"NewWindowRequested", tag_};
  Event<ICoreWebView2DownloadStartingEventHandler> download_starting_{"DownloadStarting", tag_};
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed_{"ProcessFailed", tag_};
  Event<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested_{
      "WindowCloseRequested", tag_};
};

class Controller final : public Fake<StubICoreWebView2Controller2> {
 public:
  Controller(HWND parent, Ref<WebView> view)
      : Fake("Controller", {IID_ICoreWebView2Controller, IID_ICoreWebView2Controller2}),
        parent_(parent),
        view_(std::move(view)),
        tag_(view_->tag()) {}
  void note(std::string_view call, Json details = Json::object()) const {
    for (const auto& [key, value] : tag_.items()) details[key] = value;
    journal(call, std::move(details));
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    if (!out) return E_POINTER;
    *out = view_ ? static_cast<ICoreWebView2*>(view_.give()) : nullptr;
    return view_ ? S_OK : browser_gone;
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* out) override { return give_bool(visible_, out); }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    if (gone()) return browser_gone;
    if (fails("Controller.put_IsVisible")) return E_FAIL;
    note("Controller.put_IsVisible", {{"value", value != FALSE}});
    visible_ = value != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* out) override {
    if (!out) return E_POINTER;
    *out = bounds_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    if (gone()) return browser_gone;
    if (fails("Controller.put_Bounds")) return E_FAIL;
    note("Controller.put_Bounds", {{"left", value.left},
                                   {"top", value.top},
                                   {"right", value.right},
                                   {"bottom", value.bottom}});
    bounds_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    if (gone()) return browser_gone;
    note("Controller.MoveFocus", {{"reason", reason}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    note("Controller.NotifyParentWindowPositionChanged");
    return S_OK;
  }
  // Closing is what the runtime asks for after its browser process ended: it succeeds then too.
  HRESULT STDMETHODCALLTYPE Close() override {
    note("Controller.Close",
         {{"parent_alive", IsWindow(parent_) != FALSE}, {"browser_gone", gone()}});
    if (view_) view_->close();
    view_ = Ref<WebView>();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    note("Controller2.put_DefaultBackgroundColor",
         {{"a", value.A}, {"r", value.R}, {"g", value.G}, {"b", value.B}});
    return S_OK;
  }

 private:
  bool gone() const { return browser_process_ != browser_process; }

  HWND parent_;
  Ref<WebView> view_;
  int browser_process_ = browser_process;
  Json tag_;
  bool visible_ = false;
  RECT bounds_{};
};

class Environment final : public Fake<StubICoreWebView2Environment> {
 public:
  Environment() : Fake("Environment", {IID_ICoreWebView2Environment}) {}
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    journal("Environment.CreateCoreWebView2Controller",
            {{"parent_is_window", IsWindow(parent) != FALSE}});
    if (!handler) return E_POINTER;
    // An environment of a browser process that ended makes nothing more: a new one is needed.
    if (browser_process_ != browser_process) return browser_gone;
    if (!IsWindow(parent)) return E_INVALIDARG;
    auto completed = Ref<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    const bool first = ++controllers_asked_ == 1;
    later([completed, parent, first, self = Ref<ICoreWebView2Environment>::share(this)] {
      if (failure_mode() == "controller" || (failure_mode() == "popup-controller" && !first)) {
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
  HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** out) override {
    if (!out) return E_POINTER;
    *out = make<ResourceResponse>(Ref<IStream>::share(content), status, utf8(reason), utf8(headers))
               .give();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* out) override {
    return give_string("0.0.0.0 stand-in", out);
  }

 private:
  int browser_process_ = browser_process;
  int controllers_asked_ = 0;
};

}  // namespace

Ref<ICoreWebView2Environment> make_environment() {
  return Ref<ICoreWebView2Environment>(new Environment());
}

namespace {

// The commands of the test, by their "do". One that acts on a web view gets the one the command
// names by its number ("view"), else the main window's; without it the command is only journaled.
struct Command {
  std::string_view name;
  void (*on_view)(WebView& view, const Json& command) = nullptr;
  void (*on_runtime)(const Json& command) = nullptr;
};

WebView* named_view(const Json& command) {
  const int wanted = command.value("view", 1);
  auto found = std::find_if(open_views.begin(), open_views.end(),
                            [&](WebView* v) { return v->number() == wanted; });
  return found == open_views.end() ? nullptr : *found;
}

bool flag(const Json& command, const char* name) { return command.value(name, false); }

const Command commands[] = {
    // Several events before the program handles any message they cause, as when the user
    // closes the window while a quit chosen in the tray is still on its way.
    {"at-once", nullptr,
     [](const Json& command) {
       for (const Json& each : command.value("commands", Json::array())) run_command(each);
     }},
    // What the window looks like, and how many of the runtime's objects are alive.
    {"report", nullptr,
     [](const Json& command) {
       WebView* view = named_view(command);
       HWND window = view ? view->parent() : nullptr;
       RECT frame{};
       if (window) GetWindowRect(window, &frame);
       journal("report", {{"web_view", view != nullptr},
                          {"live_objects", live_objects().load()},
                          {"visible", window && IsWindowVisible(window)},
                          {"iconic", window && IsIconic(window)},
                          {"maximized", window && IsZoomed(window)},
                          {"frame", {frame.left, frame.top, frame.right, frame.bottom}},
                          {"open_views", open_views.size()}});
     }},
    {"session-end", nullptr,
     [](const Json& command) { end_session(flag(command, "end_process")); }},
    {"menu", nullptr, choose_menu_item},
    {"answer", nullptr, answer_question},
    {"navigate",
     [](WebView& view, const Json& command) {
       view.navigation(command.value("uri", ""), flag(command, "user"));
     }},
    {"request",
     [](WebView& view, const Json& command) {
       view.request(command.value("uri", ""),
                    static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(
                        command.value("context", int{COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH})));
     }},
    {"message",
     [](WebView& view, const Json& command) {
       const std::string source = command.value("source", "");
       if (flag(command, "frame")) {
         // A frame's message is raised on its ICoreWebView2Frame, to which the program never subscribes.
         journal("frame-message-not-raised", {{"source", source}});
       } else if (command.contains("text")) {
         const std::string text = command["text"].get<std::string>();
         view.message(source, Json(text).dump(), text);
       } else {
         view.message(source, command.value("json", Json()).dump(), std::nullopt);
       }
     }},
    {"new-window",
     [](WebView& view, const Json& command) {
       view.new_window(command.value("uri", ""), flag(command, "user"),
                       command.value("features", Json::object()));
     }},
    {"window-close", [](WebView& view, const Json&) { view.window_close_requested(); }},
    {"download",
     [](WebView& view, const Json& command) {
       view.download(command.value("uri", ""), command.value("path", ""));
     }},
    {"download-end",
     [](WebView& view, const Json& command) {
       view.download_end(command.value("uri", ""),
                         command.value("state", "completed") == "completed",
                         command.value("bytes", INT64{0}));
     }},
    {"place", [](WebView& view, const Json& command) { place(view.parent(), command); }},
    {"close", [](WebView& view, const Json&) { PostMessageW(view.parent(), WM_CLOSE, 0, 0); }},
    {"move", [](WebView& view, const Json& command) { drag(view.parent(), command); }},
    {"process-failed",
     [](WebView& view, const Json& command) {
       const std::string kind = command.value("kind", "browser");
       const auto* failure =
           std::find_if(std::begin(failure_kinds), std::end(failure_kinds),
                        [&](const FailureKind& each) { return kind == each.name; });
       if (failure == std::end(failure_kinds)) {
         journal("unknown-failure-kind", {{"kind", kind}});
       } else {
         view.process_failed(*failure);
       }
     }},
};

}  // namespace

void run_command(const Json& command) {
  const std::string what = command.value("do", "");
  const auto* found = std::find_if(std::begin(commands), std::end(commands),
                                   [&](const Command& each) { return each.name == what; });
  if (found == std::end(commands)) {
    journal("unknown-command", {{"do", what}});
    return;
  }
  if (found->on_runtime) {
    found->on_runtime(command);
    return;
  }
  WebView* view = named_view(command);
  if (!view) {
    journal("command-without-web-view", {{"do", what}});
    return;
  }
  Ref<WebView> keep = Ref<WebView>::share(view);  // a handler may close the window meanwhile
  found->on_view(*view, command);
}

}  // namespace standin
