// A window's web view is made in two asynchronous steps, the environment and then the
// controller; the main window's start address is loaded only once every handler is attached.
// It is made again the same way when its browser process ends, and let go of when its window is
// destroyed. A pop-up's controller is made in its opener's environment, and its web view is
// handed back to the page's request, which the runtime then navigates.
#include "shells/windows/web_window.h"

#include "base/log.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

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
  if (FAILED(started)) report_web_view_failure(hresult_error("web-view", "creating the WebView2 environment", started));
}

void WebView2Window::report_web_view_failure(const Error& error) {
  if (!is_popup_) {
    if (AppEvents* events = host_.events()) events->on_web_view_failed(label_, error);
    return;
  }
  // A pop-up that cannot be made does not end the program: its page gets no window.
  log_failure("window", "opening a pop-up", error);
  refuse_request();
  if (window_) DestroyWindow(window_.get());
}

void WebView2Window::close_web_view() {
  downloads_.clear();
  subscriptions_.clear();
  // The runtime wants its controller closed while the parent window still exists: it hosts
  // its content in windows of its own inside it.
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
}

void WebView2Window::renew_web_view(bool browser_gone, WebProcessEnd why) {
  AppEvents* events = host_.events();
  if (!events) return;
  // A pop-up gets no address: it closes.
  const std::optional<std::string> next = events->on_web_process_ended(label_, why);
  if (!next) {
    DestroyWindow(window_.get());
    return;
  }
  if (!browser_gone && web_view_) {
    if (auto loaded = navigate(*next); !loaded) log_failure("web-view", "loading the page again", loaded.error());
    return;
  }
  // Every call on the old web view fails now; it is closed all the same, which lets go of
  // what the runtime holds of ours.
  close_web_view();
  pending_navigation_ = *next;
  create_web_view();
}

HRESULT WebView2Window::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    report_web_view_failure(hresult_error("web-view", "creating the WebView2 environment", FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  environment_ = ComPtr<ICoreWebView2Environment>::retain(environment);
  create_controller();
  return S_OK;
}

void WebView2Window::create_controller() {
  std::weak_ptr<WebView2Window*> weak = self_;
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                              HRESULT(HRESULT, ICoreWebView2Controller*)>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [weak](HRESULT result, ICoreWebView2Controller* controller) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_controller(result, controller) : S_OK;
      });
  const HRESULT started = environment_->CreateCoreWebView2Controller(window_.get(), handler.get());
  if (FAILED(started)) report_web_view_failure(hresult_error("web-view", "creating the web view", started));
}

HRESULT WebView2Window::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    report_web_view_failure(hresult_error("web-view", "creating the web view", FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller->get_CoreWebView2(web_view_.put()); FAILED(got) || !web_view_) {
    report_web_view_failure(hresult_error("web-view", "ICoreWebView2Controller::get_CoreWebView2", got));
    return S_OK;
  }
  if (auto attached = attach_handlers(); !attached) {
    report_web_view_failure(attached.error());
    return S_OK;
  }
  fit_web_view();
  // A hidden web view still loads and answers; the window would stay blank.
  if (const HRESULT shown = controller_->put_IsVisible(TRUE); FAILED(shown)) {
    log_failure("web-view", "showing the web view", hresult_error("web-view", "ICoreWebView2Controller::put_IsVisible", shown));
  }
  if (is_popup_) {
    if (auto adopted = adopt_into_request(); !adopted) report_web_view_failure(adopted.error());
    return S_OK;
  }
  // Everything is in place before the first document starts.
  const std::wstring start = to_wide(std::exchange(pending_navigation_, {}));
  if (const HRESULT navigated = web_view_->Navigate(start.c_str()); FAILED(navigated)) {
    report_web_view_failure(hresult_error("web-view", "ICoreWebView2::Navigate", navigated));
  }
  return S_OK;
}

Status WebView2Window::adopt_into_request() {
  // The new web view has every handler and script before it is handed back: the runtime
  // replaces its content with the pop-up's and navigates it, through those handlers.
  PopupRequest request = std::move(*popup_request_);
  popup_request_.reset();
  const HRESULT put = request.args->put_NewWindow(web_view_.get());
  request.args->put_Handled(TRUE);
  const HRESULT completed = request.deferral->Complete();
  if (FAILED(put)) return fail_hresult("web-view", "handing the pop-up's web view back", put);
  if (FAILED(completed)) return fail_hresult("web-view", "completing the new-window request", completed);
  ShowWindow(window_.get(), SW_SHOWNORMAL);
  return {};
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

}  // namespace orvanta::windows_shell
