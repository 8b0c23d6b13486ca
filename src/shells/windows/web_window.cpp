#include "shells/windows/web_window.h"

#include <shlwapi.h>

#include <algorithm>
#include <span>

#include "base/app_origin.h"
#include "base/names.h"
#include "base/text.h"
#include "build_config.h"
#include "pages/assets.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/edge.h"
#include "shells/windows/page_message.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_resources.h"
#include "url/url.h"

namespace orvanta::embedded {
std::span<const unsigned char> bridge_shim_js();
}  // namespace orvanta::embedded

namespace orvanta::windows_shell {
namespace {

const wchar_t* window_class_name() {
  static const std::wstring name = to_wide(names::window_class);
  return name.c_str();
}
// Logical pixels are those of a 96-dpi display.
constexpr UINT logical_dpi = USER_DEFAULT_SCREEN_DPI;

// A string the runtime allocated, as UTF-8; the runtime's copy is freed.
std::string take_string(LPWSTR text) {
  if (!text) return {};
  std::string utf8 = to_utf8(text);
  CoTaskMemFree(text);
  return utf8;
}

const std::wstring& bridge_shim_source() {
  static const std::wstring source = [] {
    const auto bytes = embedded::bridge_shim_js();
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    replace_all(text, "@REFUSAL_PREFIX@", names::refusal_prefix);
    replace_all(text, "@REFUSAL_SUFFIX@", names::refusal_suffix);
    return to_wide(text);
  }();
  return source;
}

// WebView2 runs a document-created script in every frame; the page script is for top-level
// documents only, so it runs only where the window is its own top.
std::wstring top_frame_only(std::string_view script) {
  std::string wrapped = "if (window === window.top) {\n";
  wrapped += script;
  wrapped += "\n}\n";
  return to_wide(wrapped);
}

int scaled(std::uint32_t logical, UINT dpi) {
  return MulDiv(static_cast<int>(logical), static_cast<int>(dpi), static_cast<int>(logical_dpi));
}

// The frame size around a client area of `width` x `height` logical pixels at `dpi`.
SIZE frame_size(std::uint32_t width, std::uint32_t height, DWORD style, UINT dpi) {
  RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

HRESULT register_window_class() {
  static const HRESULT registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = DefWindowProcW;  // replaced per window once it is created
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = window_class_name();
    return RegisterClassExW(&window_class) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
  }();
  return registered;
}

}  // namespace

WebView2Window::WebView2Window(WebWindowHost& host, const MainWindowSpec& spec)
    : host_(host), label_(spec.label), spec_(spec) {}

Result<std::unique_ptr<WebView2Window>> WebView2Window::create(WebWindowHost& host, const MainWindowSpec& spec,
                                                               const std::string& start_url) {
  if (const HRESULT registered = register_window_class(); FAILED(registered)) {
    return fail_hresult("window", "RegisterClassExW", registered);
  }
  std::unique_ptr<WebView2Window> self(new WebView2Window(host, spec));
  self->pending_navigation_ = start_url;
  const std::uint32_t rgba = spec.background_rgba;
  self->background_.reset(CreateSolidBrush(RGB((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF)));

  // Centred on the primary monitor's work area, at that monitor's scale. The window is made
  // invisible: the application shows it once it has its place (a hidden start never does).
  constexpr DWORD style = WS_OVERLAPPEDWINDOW;
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(primary, &monitor);
  const UINT dpi = GetDpiForSystem();
  const SIZE outer = frame_size(spec.width, spec.height, style, dpi);
  const RECT& work = monitor.rcWork;
  const int x = work.left + ((work.right - work.left) - outer.cx) / 2;
  const int y = work.top + ((work.bottom - work.top) - outer.cy) / 2;
  const std::wstring title = to_wide(spec.title);
  self->window_.reset(CreateWindowExW(0, window_class_name(), title.c_str(), style, x, y, outer.cx, outer.cy,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!self->window_) return fail_last_error("window", "CreateWindowExW (main window)");
  HWND window = self->window_.get();
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WebView2Window::window_procedure));
  self->placement_ = std::make_unique<Win32Placement>(window);

  // The program's icon group, at the sizes the system asks for.
  self->big_icon_ = load_program_icon(GetSystemMetricsForDpi(SM_CXICON, dpi));
  self->small_icon_ = load_program_icon(GetSystemMetricsForDpi(SM_CXSMICON, dpi));
  if (self->big_icon_) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->big_icon_.get()));
  if (self->small_icon_) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->small_icon_.get()));
  }
  if (auto overlay = TaskbarOverlay::create()) self->overlay_.emplace(std::move(*overlay));

  self->create_web_view();
  if (spec.visible) (void)self->show();
  return self;
}

WebView2Window::~WebView2Window() {
  *self_ = nullptr;
  for (auto& download : downloads_) download.operation->remove_StateChanged(download.token);
  downloads_.clear();
  for (auto& unsubscribe : unsubscribe_) unsubscribe();
  unsubscribe_.clear();
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
  }
}

// --- the web view -----------------------------------------------------------------------

void WebView2Window::create_web_view() {
  std::weak_ptr<WebView2Window*> weak = self_;
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                              HRESULT(HRESULT, ICoreWebView2Environment*)>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [weak](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_environment(result, environment) : S_OK;
      });
  const HRESULT started = host_.runtime().create_environment(host_.browsing_data_folder().native(), handler.get());
  if (FAILED(started)) host_.on_web_view_failed(hresult_error("web-view", "creating the WebView2 environment", started));
}

HRESULT WebView2Window::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    host_.on_web_view_failed(hresult_error("web-view", "creating the WebView2 environment", FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  std::weak_ptr<WebView2Window*> weak = self_;
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                              HRESULT(HRESULT, ICoreWebView2Controller*)>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [weak](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_controller(result, controller) : S_OK;
      });
  const HRESULT started = environment->CreateCoreWebView2Controller(window_.get(), handler.get());
  if (FAILED(started)) host_.on_web_view_failed(hresult_error("web-view", "creating the web view", started));
  return S_OK;
}

HRESULT WebView2Window::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    host_.on_web_view_failed(hresult_error("web-view", "creating the web view", FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller->get_CoreWebView2(web_view_.put()); FAILED(got) || !web_view_) {
    host_.on_web_view_failed(hresult_error("web-view", "ICoreWebView2Controller::get_CoreWebView2", got));
    return S_OK;
  }
  if (auto attached = attach_handlers(); !attached) {
    host_.on_web_view_failed(attached.error());
    return S_OK;
  }
  fit_web_view();
  controller_->put_IsVisible(TRUE);
  // Everything is in place before the first document starts.
  const std::wstring start = to_wide(std::exchange(pending_navigation_, {}));
  if (const HRESULT navigated = web_view_->Navigate(start.c_str()); FAILED(navigated)) {
    host_.on_web_view_failed(hresult_error("web-view", "ICoreWebView2::Navigate", navigated));
  }
  return S_OK;
}

Status WebView2Window::attach_handlers() {
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT got = web_view_->get_Settings(settings.put()); FAILED(got)) {
    return fail_hresult("web-view", "ICoreWebView2::get_Settings", got);
  }
  // Developer tools only in test builds. Drops stay the web view's, which hands them to the
  // page's own handlers; the window registers no drop target of its own.
  settings->put_AreDevToolsEnabled(build::test_hooks ? TRUE : FALSE);

  ComPtr<ICoreWebView2Controller2> controller2;
  if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2, reinterpret_cast<void**>(controller2.put())))) {
    const std::uint32_t rgba = spec_.background_rgba;
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{
        static_cast<BYTE>(rgba & 0xFF), static_cast<BYTE>((rgba >> 24) & 0xFF),
        static_cast<BYTE>((rgba >> 16) & 0xFF), static_cast<BYTE>((rgba >> 8) & 0xFF)});
  }

  if (const HRESULT added = web_view_->AddScriptToExecuteOnDocumentCreated(bridge_shim_source().c_str(), nullptr);
      FAILED(added)) {
    return fail_hresult("web-view", "adding the bridge script", added);
  }
  if (!spec_.page_script.empty()) {
    const std::wstring script = top_frame_only(spec_.page_script);
    if (const HRESULT added = web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr); FAILED(added)) {
      return fail_hresult("web-view", "adding the page script", added);
    }
  }

  std::weak_ptr<WebView2Window*> weak = self_;
  // Each handler reaches the window only while it lives.
  auto forward = [weak](auto member) {
    return [weak, member](ICoreWebView2*, auto* args) -> HRESULT {
      auto self = weak.lock();
      return self && *self ? ((*self)->*member)(args) : S_OK;
    };
  };
  ICoreWebView2* view = web_view_.get();

  const std::wstring app_filter = to_wide(app_page_url("*"));
  if (const HRESULT added = view->AddWebResourceRequestedFilter(app_filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      FAILED(added)) {
    return fail_hresult("web-view", "AddWebResourceRequestedFilter", added);
  }
  EventRegistrationToken token{};
  auto resources = make_handler<ICoreWebView2WebResourceRequestedEventHandler,
                                HRESULT(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*)>(
      IID_ICoreWebView2WebResourceRequestedEventHandler, forward(&WebView2Window::on_resource_requested));
  if (const HRESULT added = view->add_WebResourceRequested(resources.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_WebResourceRequested", added);
  }
  unsubscribe_.push_back([view, token] { view->remove_WebResourceRequested(token); });

  auto messages = make_handler<ICoreWebView2WebMessageReceivedEventHandler,
                               HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)>(
      IID_ICoreWebView2WebMessageReceivedEventHandler, forward(&WebView2Window::on_web_message));
  if (const HRESULT added = view->add_WebMessageReceived(messages.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_WebMessageReceived", added);
  }
  unsubscribe_.push_back([view, token] { view->remove_WebMessageReceived(token); });

  auto navigations = make_handler<ICoreWebView2NavigationStartingEventHandler,
                                  HRESULT(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*)>(
      IID_ICoreWebView2NavigationStartingEventHandler, forward(&WebView2Window::on_navigation_starting));
  if (const HRESULT added = view->add_NavigationStarting(navigations.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_NavigationStarting", added);
  }
  unsubscribe_.push_back([view, token] { view->remove_NavigationStarting(token); });

  auto new_windows = make_handler<ICoreWebView2NewWindowRequestedEventHandler,
                                  HRESULT(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*)>(
      IID_ICoreWebView2NewWindowRequestedEventHandler, forward(&WebView2Window::on_new_window));
  if (const HRESULT added = view->add_NewWindowRequested(new_windows.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_NewWindowRequested", added);
  }
  unsubscribe_.push_back([view, token] { view->remove_NewWindowRequested(token); });

  // Downloads came with the fourth revision of the interface (every runtime since 2021).
  ComPtr<ICoreWebView2_4> view4;
  if (const HRESULT got = view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(view4.put())); FAILED(got)) {
    return fail_hresult("web-view", "the runtime lacks ICoreWebView2_4 (downloads)", got);
  }
  auto downloads = make_handler<ICoreWebView2DownloadStartingEventHandler,
                                HRESULT(ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*)>(
      IID_ICoreWebView2DownloadStartingEventHandler, forward(&WebView2Window::on_download_starting));
  if (const HRESULT added = view4->add_DownloadStarting(downloads.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_DownloadStarting", added);
  }
  // Held until the removal below, which runs before the web view goes.
  auto held4 = std::make_shared<ComPtr<ICoreWebView2_4>>(std::move(view4));
  unsubscribe_.push_back([held4, token] {
    (*held4)->remove_DownloadStarting(token);
    held4->reset();
  });
  return {};
}

HRESULT WebView2Window::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
  const std::string uri = take_string(raw_uri);
  // Only the app's own origin is served, and only its two assets; everything else there is
  // not found.
  std::optional<pages::Asset> asset;
  if (auto address = url::Url::parse(uri); address && is_app_origin(*address)) {
    asset = pages::asset(address->pathname());
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (asset) {
    ComPtr<IStream> content;
    *content.put() = SHCreateMemStream(asset->bytes.data(), static_cast<UINT>(asset->bytes.size()));
    if (!content) return E_OUTOFMEMORY;
    const std::wstring headers = L"Content-Type: " + to_wide(asset->mime_type);
    environment_->CreateWebResourceResponse(content.get(), 200, L"OK", headers.c_str(), response.put());
  } else {
    environment_->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
  }
  if (response) args->put_Response(response.get());
  return S_OK;
}

HRESULT WebView2Window::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_source = nullptr;
  LPWSTR raw_text = nullptr;
  if (!events || FAILED(args->get_Source(&raw_source))) return S_OK;
  const std::string source = take_string(raw_source);
  // A message that is not a string is none of ours.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text))) return S_OK;
  const std::string text = take_string(raw_text);
  auto request = parse_page_request(text);
  if (!request) return S_OK;
  const PageCaller caller{label_, true, source};
  const PageAnswer answer = events->on_page_message(caller, request->command);
  const std::wstring reply = to_wide(page_reply(request->id, answer));
  if (web_view_) web_view_->PostWebMessageAsJson(reply.c_str());
  return S_OK;
}

HRESULT WebView2Window::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_uri = nullptr;
  // Without the application nothing may load; the event only comes for the top-level document.
  if (!events || FAILED(args->get_Uri(&raw_uri))) return args->put_Cancel(TRUE);
  const std::string uri = take_string(raw_uri);
  if (events->on_navigation(uri) == NavigationAction::cancel) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT WebView2Window::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_uri = nullptr;
  // Handled without a new web view: no window opens. Left alone, WebView2 opens a pop-up
  // window of its own, which is none of ours and reaches no command.
  if (!events || FAILED(args->get_Uri(&raw_uri))) return args->put_Handled(TRUE);
  const std::string uri = take_string(raw_uri);
  if (events->on_new_window(uri) == NewWindowAction::deny) args->put_Handled(TRUE);
  return S_OK;
}

HRESULT WebView2Window::on_download_starting(ICoreWebView2DownloadStartingEventArgs* args) {
  AppEvents* events = host_.events();
  ComPtr<ICoreWebView2DownloadOperation> operation;
  LPWSTR raw_uri = nullptr;
  LPWSTR raw_path = nullptr;
  if (!events || FAILED(args->get_DownloadOperation(operation.put())) || !operation) return S_OK;
  if (FAILED(operation->get_Uri(&raw_uri))) return S_OK;
  std::string url = take_string(raw_uri);
  std::filesystem::path proposed;
  if (SUCCEEDED(args->get_ResultFilePath(&raw_path)) && raw_path) {
    proposed = std::filesystem::path(raw_path);
    CoTaskMemFree(raw_path);
  }
  auto destination = events->on_download_started(url, proposed);
  // Without an answer WebView2 would save in a folder of its own choosing; the core gave none.
  if (!destination || FAILED(args->put_ResultFilePath(destination->c_str()))) {
    args->put_Cancel(TRUE);
    return S_OK;
  }

  std::weak_ptr<WebView2Window*> weak = self_;
  auto changed = make_handler<ICoreWebView2StateChangedEventHandler,
                              HRESULT(ICoreWebView2DownloadOperation*, IUnknown*)>(
      IID_ICoreWebView2StateChangedEventHandler,
      [weak](ICoreWebView2DownloadOperation* which, IUnknown*) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_download_state(which) : S_OK;
      });
  Download download{std::move(operation), {}, std::move(url)};
  if (SUCCEEDED(download.operation->add_StateChanged(changed.get(), &download.token))) {
    downloads_.push_back(std::move(download));
  }
  return S_OK;
}

HRESULT WebView2Window::on_download_state(ICoreWebView2DownloadOperation* operation) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (FAILED(operation->get_State(&state)) || state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return S_OK;
  auto it = std::find_if(downloads_.begin(), downloads_.end(),
                         [operation](const Download& d) { return d.operation.get() == operation; });
  if (it == downloads_.end()) return S_OK;
  Download finished = std::move(*it);
  downloads_.erase(it);
  finished.operation->remove_StateChanged(finished.token);
  std::optional<std::filesystem::path> final_path;
  LPWSTR raw_path = nullptr;
  if (SUCCEEDED(operation->get_ResultFilePath(&raw_path)) && raw_path) {
    if (*raw_path) final_path = std::filesystem::path(raw_path);
    CoTaskMemFree(raw_path);
  }
  // WebView2's total is the Content-Length as sent, while a content-encoded body is counted
  // decoded, so it is not passed on as the announced length: the state is the account here.
  DownloadEnd end;
  end.final_path = std::move(final_path);
  end.engine_succeeded = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  INT64 received = 0;
  if (SUCCEEDED(operation->get_BytesReceived(&received)) && received > 0) {
    end.received = static_cast<std::uint64_t>(received);
  }
  if (AppEvents* events = host_.events()) events->on_download_finished(finished.url, end);
  return S_OK;
}

// --- the window ---------------------------------------------------------------------------

LRESULT CALLBACK WebView2Window::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<WebView2Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  at_edge("main window", [&] {
    result = self->on_message(message, wparam, lparam);
    handled = true;
  });
  return handled ? result : DefWindowProcW(window, message, wparam, lparam);
}

LRESULT WebView2Window::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = window_.get();
  static const UINT taskbar_button_created = RegisterWindowMessageW(L"TaskbarButtonCreated");
  if (message == taskbar_button_created && taskbar_button_created != 0) {
    // The taskbar takes an overlay only once it has the button; give it the current one again.
    if (overlay_ && badge_image_) (void)overlay_->set(window, &*badge_image_, std::to_string(badge_count_));
    return 0;
  }
  switch (message) {
    case WM_CLOSE: {
      AppEvents* events = host_.events();
      if (events && events->on_close_requested(label_)) return 0;
      DestroyWindow(window);
      return 0;
    }
    case WM_NCDESTROY: {
      // The handle dies with this message; the host frees the object later.
      const LRESULT result = DefWindowProcW(window, message, wparam, lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_.release();
      host_.on_window_destroyed(this);
      return result;
    }
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, background_.get());
      return 1;
    }
    case WM_GETMINMAXINFO:
      on_minmax(*reinterpret_cast<MINMAXINFO*>(lparam));
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MOVE: {
      RECT frame{};
      if (AppEvents* events = host_.events(); events && GetWindowRect(window, &frame)) {
        events->on_window_moved(label_, ScreenPoint{frame.left, frame.top});
      }
      return 0;
    }
    case WM_SIZE: {
      fit_web_view();
      RECT client{};
      if (AppEvents* events = host_.events(); events && GetClientRect(window, &client)) {
        events->on_window_resized(label_, PixelSize{static_cast<std::uint32_t>(client.right),
                                                    static_cast<std::uint32_t>(client.bottom)});
      }
      return 0;
    }
    case WM_SETFOCUS:
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void WebView2Window::on_minmax(MINMAXINFO& info) {
  // The minimum is of the client area in logical pixels; the system wants the frame's size in
  // physical pixels at the window's own scale.
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_.get(), GWL_STYLE));
  const SIZE minimum = frame_size(spec_.min_width, spec_.min_height, style, GetDpiForWindow(window_.get()));
  info.ptMinTrackSize.x = minimum.cx;
  info.ptMinTrackSize.y = minimum.cy;
}

void WebView2Window::fit_web_view() {
  RECT client{};
  if (controller_ && GetClientRect(window_.get(), &client)) controller_->put_Bounds(client);
}

Status WebView2Window::show() {
  ShowWindow(window_.get(), placement_->take_show_command());
  return {};
}

Status WebView2Window::hide() {
  ShowWindow(window_.get(), SW_HIDE);
  return {};
}

Status WebView2Window::focus() {
  // A second start allowed us the foreground (AllowSetForegroundWindow) before handing over.
  if (!SetForegroundWindow(window_.get())) return fail("focus", "the system kept the foreground elsewhere");
  return {};
}

Status WebView2Window::unminimise() {
  if (IsIconic(window_.get())) ShowWindow(window_.get(), SW_RESTORE);
  return {};
}

Result<bool> WebView2Window::is_focused() { return GetForegroundWindow() == window_.get(); }

Result<bool> WebView2Window::is_visible() { return IsWindowVisible(window_.get()) != FALSE; }

Status WebView2Window::request_attention() { return flash_taskbar_button(window_.get()); }

Status WebView2Window::set_taskbar_badge(std::uint32_t count, const RgbaImage* overlay) {
  badge_count_ = count;
  if (overlay) {
    badge_image_ = *overlay;
  } else {
    badge_image_.reset();
  }
  if (!overlay_) return fail("taskbar", "the taskbar's overlay interface is not available");
  return overlay_->set(window_.get(), overlay, overlay ? std::to_string(count) : std::string());
}

Status WebView2Window::navigate(const std::string& url) {
  if (!web_view_) {
    // Still being created: it goes there first, through the navigation handler all the same.
    pending_navigation_ = url;
    return {};
  }
  const std::wstring wide = to_wide(url);
  if (const HRESULT navigated = web_view_->Navigate(wide.c_str()); FAILED(navigated)) {
    return fail_hresult("navigate", "ICoreWebView2::Navigate", navigated);
  }
  return {};
}

}  // namespace orvanta::windows_shell
