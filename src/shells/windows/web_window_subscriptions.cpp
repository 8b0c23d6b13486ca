// What a window's web view is told when it is made: its settings, its scripts, and one handler
// per event, each removed again when the web view goes. The navigation handlers are here too;
// they hand every address to the application and apply its answer. A pop-up's web view gets
// the same, and its own close rules besides.
#include "shells/windows/web_window.h"

#include "base/app_origin.h"
#include "base/log.h"
#include "build_config.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/web_window_parts.h"
#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

Status WebView2Window::attach_handlers() {
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT got = web_view_->get_Settings(settings.put()); FAILED(got)) {
    return fail_hresult("web-view", "ICoreWebView2::get_Settings", got);
  }
  // Developer tools only in test builds. Drops stay the web view's, which hands them to the
  // page's own handlers; the window registers no drop target of its own.
  settings->put_AreDevToolsEnabled(build::test_hooks ? TRUE : FALSE);

  if (auto controller2 = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2)) {
    const RgbaChannels c = rgba_channels(spec_.background_rgba);
    controller2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{c.alpha, c.red, c.green, c.blue});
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
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_WebResourceRequested>(view, token));

  auto messages = make_handler<ICoreWebView2WebMessageReceivedEventHandler,
                               HRESULT(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*)>(
      IID_ICoreWebView2WebMessageReceivedEventHandler, forward(&WebView2Window::on_web_message));
  if (const HRESULT added = view->add_WebMessageReceived(messages.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_WebMessageReceived", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_WebMessageReceived>(view, token));

  auto navigations = make_handler<ICoreWebView2NavigationStartingEventHandler,
                                  HRESULT(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*)>(
      IID_ICoreWebView2NavigationStartingEventHandler, forward(&WebView2Window::on_navigation_starting));
  if (const HRESULT added = view->add_NavigationStarting(navigations.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_NavigationStarting", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_NavigationStarting>(view, token));

  auto new_windows = make_handler<ICoreWebView2NewWindowRequestedEventHandler,
                                  HRESULT(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*)>(
      IID_ICoreWebView2NewWindowRequestedEventHandler, forward(&WebView2Window::on_new_window));
  if (const HRESULT added = view->add_NewWindowRequested(new_windows.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_NewWindowRequested", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_NewWindowRequested>(view, token));

  auto failures = make_handler<ICoreWebView2ProcessFailedEventHandler,
                               HRESULT(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*)>(
      IID_ICoreWebView2ProcessFailedEventHandler, forward(&WebView2Window::on_process_failed));
  if (const HRESULT added = view->add_ProcessFailed(failures.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_ProcessFailed", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_ProcessFailed>(view, token));

  // Downloads came with the fourth revision of the interface (every runtime since 2021).
  ComPtr<ICoreWebView2_4> view4;
  if (const HRESULT got = web_view_.query(IID_ICoreWebView2_4, view4); FAILED(got)) {
    return fail_hresult("web-view", "the runtime lacks ICoreWebView2_4 (downloads)", got);
  }
  auto downloads = make_handler<ICoreWebView2DownloadStartingEventHandler,
                                HRESULT(ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs*)>(
      IID_ICoreWebView2DownloadStartingEventHandler, forward(&WebView2Window::on_download_starting));
  if (const HRESULT added = view4->add_DownloadStarting(downloads.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_DownloadStarting", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2_4::remove_DownloadStarting>(view4.get(), token));
  return is_popup_ ? attach_popup_handlers() : Status{};
}

Status WebView2Window::attach_popup_handlers() {
  std::weak_ptr<WebView2Window*> weak = self_;
  ICoreWebView2* view = web_view_.get();
  EventRegistrationToken token{};
  // window.close() from the pop-up's page closes its window.
  auto close_requests = make_handler<ICoreWebView2WindowCloseRequestedEventHandler, HRESULT(ICoreWebView2*, IUnknown*)>(
      IID_ICoreWebView2WindowCloseRequestedEventHandler, [weak](ICoreWebView2*, IUnknown*) -> HRESULT {
        auto self = weak.lock();
        return self && *self ? (*self)->on_window_close_requested() : S_OK;
      });
  if (const HRESULT added = view->add_WindowCloseRequested(close_requests.get(), &token); FAILED(added)) {
    return fail_hresult("web-view", "add_WindowCloseRequested", added);
  }
  subscriptions_.push_back(EventSubscription::hold<&ICoreWebView2::remove_WindowCloseRequested>(view, token));
  return {};
}

HRESULT WebView2Window::on_window_close_requested() {
  close_later();
  return S_OK;
}

void WebView2Window::close_later() {
  // From the loop, not inside the runtime's own event: the close takes the web view that
  // raised it. The window's close button takes the same way.
  if (!PostMessageW(window_.get(), WM_CLOSE, 0, 0)) {
    log_failure("window", "closing a pop-up", last_error("window", "PostMessageW (WM_CLOSE)"));
  }
}

HRESULT WebView2Window::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_uri = nullptr;
  // Without the application nothing may load; the event only comes for the top-level document.
  if (!events || FAILED(args->get_Uri(&raw_uri))) return args->put_Cancel(TRUE);
  const std::string uri = take_co_task_string(raw_uri);
  if (events->on_navigation(uri) == NavigationAction::cancel) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT WebView2Window::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_uri = nullptr;
  // Handled without a new web view: no window opens. Left alone, WebView2 opens a pop-up
  // window of its own, which is none of ours and reaches no rule, so a request is always
  // either handled or given a web view of ours.
  if (!events || FAILED(args->get_Uri(&raw_uri))) return args->put_Handled(TRUE);
  const std::string uri = take_co_task_string(raw_uri);
  if (events->on_new_window(uri) == NewWindowAction::deny) return args->put_Handled(TRUE);

  // Allowed: the request waits under its deferral while the pop-up's window and controller are
  // made, and the pop-up completes it (with its web view, or refused).
  PopupRequest request;
  if (const HRESULT got = args->GetDeferral(request.deferral.put()); FAILED(got) || !request.deferral) {
    log_failure("window", "opening a pop-up", hresult_error("web-view", "GetDeferral", FAILED(got) ? got : E_POINTER));
    return args->put_Handled(TRUE);
  }
  request.args = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args);
  request.environment = ComPtr<ICoreWebView2Environment>::retain(environment_.get());
  request.opener = window_.get();
  request.opener_spec = spec_;
  logged("window", "opening a pop-up", host_.adopt_popup(std::move(request)));
  return S_OK;
}

HRESULT WebView2Window::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  bool browser_gone = false;
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      // The web view is closed for good: only a new environment and controller bring it back.
      browser_gone = true;
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // The top document is gone (the runtime shows its error page); the web view lives on.
      break;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      // The runtime raises this every few seconds while the top document's process stays
      // stuck, so a page that never answers again ends in the offline state as one that keeps
      // crashing does.
      break;
    default:
      // A frame's own process (its frames show an error page, the top document runs on) and
      // the helper processes (the GPU's, utilities') are started again by the runtime itself.
      return S_OK;
  }
  // What follows runs once this handler has returned, never inside the failed web view's event.
  if (!PostMessageW(window_.get(), renew_web_view_message, browser_gone ? 1 : 0, 0)) {
    log_failure("web-view", "recovering the web view", last_error("web-view", "PostMessageW"));
  }
  return S_OK;
}

}  // namespace orvanta::windows_shell
