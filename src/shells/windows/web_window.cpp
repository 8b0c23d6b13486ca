#include "shells/windows/web_window.h"

#include "base/edge.h"
#include "base/log.h"
#include "base/names.h"
#include "geometry/geometry_store.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"
#include "shells/windows/window_resources.h"

namespace orvanta::windows_shell {
namespace {

const wchar_t* window_class_name() {
  static const std::wstring name = to_wide(names::window_class);
  return name.c_str();
}
// Logical pixels are those of a 96-dpi display.
constexpr UINT logical_dpi = USER_DEFAULT_SCREEN_DPI;

int scaled(std::uint32_t logical, UINT dpi) {
  return MulDiv(static_cast<int>(logical), static_cast<int>(dpi), static_cast<int>(logical_dpi));
}

// The frame size around a client area of `width` x `height` logical pixels at `dpi`.
SIZE frame_size(std::uint32_t width, std::uint32_t height, DWORD style, UINT dpi) {
  RECT frame{0, 0, scaled(width, dpi), scaled(height, dpi)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
  return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

constexpr DWORD window_style = WS_OVERLAPPEDWINDOW;
using names::popup_height;
using names::popup_width;

// Where a pop-up goes: the size and place its page asked for through window.open's features
// (in logical pixels, scaled at the opener's monitor), else the default size centred on the
// opener.
RECT popup_frame(ICoreWebView2NewWindowRequestedEventArgs& args, HWND opener) {
  const UINT dpi = opener ? GetDpiForWindow(opener) : GetDpiForSystem();
  ComPtr<ICoreWebView2WindowFeatures> features;
  BOOL has_size = FALSE, has_position = FALSE;
  UINT32 left = 0, top = 0, width = popup_width, height = popup_height;
  if (SUCCEEDED(args.get_WindowFeatures(features.put())) && features) {
    if (SUCCEEDED(features->get_HasSize(&has_size)) && has_size &&
        (FAILED(features->get_Width(&width)) || FAILED(features->get_Height(&height)) ||
         width == 0 || height == 0)) {
      width = popup_width;
      height = popup_height;
    }
    if (SUCCEEDED(features->get_HasPosition(&has_position)) && has_position &&
        (FAILED(features->get_Left(&left)) || FAILED(features->get_Top(&top)))) {
      has_position = FALSE;
    }
  }
  const SIZE outer = frame_size(width, height, window_style, dpi);
  POINT corner{};
  if (has_position) {
    corner = POINT{scaled(left, dpi), scaled(top, dpi)};
  } else {
    RECT opener_frame{};
    if (!opener || !GetWindowRect(opener, &opener_frame)) {
      const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(primary, &monitor);
      opener_frame = monitor.rcWork;
    }
    const ScreenPoint centred = centred_in(monitor_area(opener_frame), pixel_size(outer));
    corner = POINT{centred.x, centred.y};
  }
  return RECT{corner.x, corner.y, corner.x + outer.cx, corner.y + outer.cy};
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

WebView2Window::WebView2Window(WebWindowHost& host, const MainWindowSpec& spec,
                               std::optional<PopupRequest> popup_request)
    : host_(host),
      spec_(spec),
      is_popup_(popup_request.has_value()),
      popup_request_(std::move(popup_request)) {}

Result<std::unique_ptr<WebView2Window>> WebView2Window::create(WebWindowHost& host,
                                                               const MainWindowSpec& spec,
                                                               const std::string& start_url) {
  std::unique_ptr<WebView2Window> self(new WebView2Window(host, spec, std::nullopt));
  // Centred on the primary monitor's work area, at that monitor's scale. The window is made
  // invisible: the application shows it once it has its place (a hidden start never does).
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(primary, &monitor);
  const SIZE outer = frame_size(spec.width, spec.height, window_style, GetDpiForSystem());
  const ScreenPoint corner = centred_in(monitor_area(monitor.rcWork), pixel_size(outer));
  if (auto made =
          self->create_window(RECT{corner.x, corner.y, corner.x + outer.cx, corner.y + outer.cy});
      !made) {
    return std::unexpected(made.error());
  }
  (void)self->session_->navigate(start_url);  // only remembered: the web view does not exist yet
  self->session_->start();
  if (spec.visible) (void)self->show();
  return self;
}

Result<std::unique_ptr<WebView2Window>> WebView2Window::create_popup(WebWindowHost& host,
                                                                     std::string label,
                                                                     PopupRequest request) {
  // A pop-up looks like its opener, without its page script or its least size: the page asked
  // for a window of its own size.
  MainWindowSpec spec = request.opener_spec;
  spec.label = std::move(label);
  spec.page_script.clear();
  spec.min_width = spec.min_height = 0;
  spec.visible = false;
  const RECT frame = popup_frame(*request.args.get(), request.opener);
  auto environment = request.environment;
  std::unique_ptr<WebView2Window> self(new WebView2Window(host, spec, std::move(request)));
  if (auto made = self->create_window(frame); !made) return std::unexpected(made.error());
  self->session_->start_in(std::move(environment));
  // A controller refused at once has taken the window with it.
  if (!self->window_) return fail("window", "the pop-up's web view could not be made");
  return self;
}

Status WebView2Window::create_window(const RECT& frame) {
  if (const HRESULT registered = register_window_class(); FAILED(registered)) {
    return fail_hresult("window", "RegisterClassExW", registered);
  }
  const RgbaChannels c = rgba_channels(spec_.background_rgba);
  background_.reset(CreateSolidBrush(RGB(c.red, c.green, c.blue)));
  const std::wstring title = to_wide(spec_.title);
  window_.reset(CreateWindowExW(0, window_class_name(), title.c_str(), window_style, frame.left,
                                frame.top, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window_) {
    return fail_last_error(
        "window", is_popup_ ? "CreateWindowExW (pop-up)" : "CreateWindowExW (main window)");
  }
  HWND window = window_.get();
  WebViewSession::Owner& owner = *this;
  session_ = std::make_unique<WebViewSession>(host_, owner, window, spec_,
                                              WebViewSession::Options{.page_may_close = is_popup_});
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(&WebView2Window::window_procedure));
  placement_ = std::make_unique<Win32Placement>(window);

  // The program's icon group, at the sizes the system asks for.
  const UINT dpi = GetDpiForSystem();
  big_icon_ = load_program_icon(GetSystemMetricsForDpi(SM_CXICON, dpi));
  small_icon_ = load_program_icon(GetSystemMetricsForDpi(SM_CXSMICON, dpi));
  if (big_icon_)
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_.get()));
  if (small_icon_)
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_.get()));
  if (auto overlay = TaskbarOverlay::create()) overlay_.emplace(std::move(*overlay));
  return {};
}

WebView2Window::~WebView2Window() {
  // A pop-up that goes before its web view was handed back still ends its request.
  refuse_request();
  // A window destroyed by the system closed its web view on WM_DESTROY already; one destroyed
  // here lets go of it first, while the window is still there.
  session_.reset();
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    window_.reset();
  }
}

// --- the web view ---------------------------------------------------------------------------

Status WebView2Window::on_web_view_ready(ICoreWebView2& view) {
  if (!popup_request_) return {};
  // The new web view has every handler and script before it is handed back: the runtime
  // replaces its content with the pop-up's and navigates it, through those handlers.
  PopupRequest request = std::move(*popup_request_);
  popup_request_.reset();
  const HRESULT put = request.args->put_NewWindow(&view);
  request.args->put_Handled(TRUE);
  const HRESULT completed = request.deferral->Complete();
  if (FAILED(put)) return fail_hresult("web-view", "handing the pop-up's web view back", put);
  if (FAILED(completed))
    return fail_hresult("web-view", "completing the new-window request", completed);
  ShowWindow(window_.get(), SW_SHOWNORMAL);
  return {};
}

void WebView2Window::on_web_view_failed(const Error& error) {
  if (!is_popup_) {
    if (AppEvents* events = host_.events()) events->on_web_view_failed(spec_.label, error);
    return;
  }
  // A pop-up that cannot be made does not end the program: its page gets no window.
  log_failure("window", "opening a pop-up", error);
  refuse_request();
  if (window_) DestroyWindow(window_.get());
}

void WebView2Window::refuse_request() {
  if (!popup_request_) return;
  PopupRequest request = std::move(*popup_request_);
  popup_request_.reset();
  // Handled without a web view: the page's window.open gets a window that closes at once.
  request.args->put_Handled(TRUE);
  if (const HRESULT completed = request.deferral->Complete(); FAILED(completed)) {
    log_failure("window", "refusing a pop-up",
                hresult_error("web-view", "completing the new-window request", completed));
  }
}

void WebView2Window::on_web_process_ended(bool browser_gone, WebProcessEnd why) {
  AppEvents* events = host_.events();
  if (!events) return;
  const std::optional<std::string> next = events->on_web_process_ended(spec_.label, why);
  if (!next) {
    DestroyWindow(window_.get());
    return;
  }
  session_->renew(browser_gone, *next);
}

// --- the window -----------------------------------------------------------------------------

LRESULT CALLBACK WebView2Window::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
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
    if (overlay_ && badge_image_)
      (void)overlay_->set(window, &*badge_image_, std::to_string(badge_count_));
    return 0;
  }
  switch (message) {
    case WM_CLOSE: {
      AppEvents* events = host_.events();
      if (events && events->on_close_requested(spec_.label)) return 0;
      DestroyWindow(window);
      return 0;
    }
    case WM_DESTROY:
      // The last moment the window and the runtime's windows inside it still exist.
      session_->close();
      return 0;
    case renew_web_view_message:
      on_web_process_ended(wparam != 0, static_cast<WebProcessEnd>(lparam));
      return 0;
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
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_MOVE: {
      // The web view learns of its window's move only through this call; its accessibility
      // tree and the dialogs it places on screen (pickers, menus) depend on it.
      session_->parent_moved();
      RECT frame{};
      if (AppEvents* events = host_.events(); events && GetWindowRect(window, &frame)) {
        events->on_window_moved(spec_.label, ScreenPoint{frame.left, frame.top});
      }
      return 0;
    }
    case WM_SIZE: {
      session_->fit();
      RECT client{};
      if (AppEvents* events = host_.events(); events && GetClientRect(window, &client)) {
        events->on_window_resized(spec_.label,
                                  PixelSize{static_cast<std::uint32_t>(client.right),
                                            static_cast<std::uint32_t>(client.bottom)});
      }
      return 0;
    }
    case WM_SETFOCUS:
      session_->take_focus();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void WebView2Window::on_minmax(MINMAXINFO& info) {
  // The minimum is of the client area in logical pixels; the system wants the frame's size in
  // physical pixels at the window's own scale.
  if (spec_.min_width == 0 && spec_.min_height == 0) return;  // a pop-up: the system's own
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window_.get(), GWL_STYLE));
  const SIZE minimum =
      frame_size(spec_.min_width, spec_.min_height, style, GetDpiForWindow(window_.get()));
  info.ptMinTrackSize.x = minimum.cx;
  info.ptMinTrackSize.y = minimum.cy;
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
  if (!SetForegroundWindow(window_.get()))
    return fail("focus", "the system kept the foreground elsewhere");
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

Status WebView2Window::navigate(const std::string& url) { return session_->navigate(url); }

}  // namespace orvanta::windows_shell
