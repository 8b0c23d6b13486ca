#include "shells/windows/web_view_session.h"

#include <shlwapi.h>

#include <span>

#include "base/app_origin.h"
#include "base/log.h"
#include "base/names.h"
#include "base/text.h"
#include "bridge/command_bridge.h"
#include "build_config.h"
#include "shells/windows/app_assets.h"
#include "shells/windows/page_message.h"
#include "shells/windows/webview2_handlers.h"
#include "shells/windows/wide_text.h"
#include "shells/windows/win32_error.h"

namespace orvanta::embedded {
std::span<const unsigned char> bridge_shim_js();
}  // namespace orvanta::embedded

namespace orvanta::windows_shell {
namespace {

// The bridge's page-side script, with the refusal framing filled in.
const std::wstring& bridge_shim_source() {
  static const std::wstring source = [] {
    const auto bytes = embedded::bridge_shim_js();
    return to_wide(
        with_bridge_texts(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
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

}  // namespace

WebViewSession::WebViewSession(WebWindowHost& host, Owner& owner, HWND parent,
                               const MainWindowSpec& spec, Options options)
    : host_(host), owner_(owner), parent_(parent), spec_(spec), options_(options) {}

WebViewSession::~WebViewSession() { close(); }

// --- creation, renewal, release -------------------------------------------------------------

void WebViewSession::start() {
  auto completed = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      self_.to<&WebViewSession::on_environment>());
  const HRESULT started =
      host_.runtime().create_environment(host_.browsing_data_folder().native(), completed.get());
  if (FAILED(started))
    owner_.on_web_view_failed(
        hresult_error("web-view", "creating the WebView2 environment", started));
}

void WebViewSession::start_in(ComPtr<ICoreWebView2Environment> environment) {
  environment_ = std::move(environment);
  create_controller();
}

HRESULT WebViewSession::on_environment(HRESULT result, ICoreWebView2Environment* environment) {
  if (FAILED(result) || !environment) {
    owner_.on_web_view_failed(hresult_error("web-view", "creating the WebView2 environment",
                                            FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  start_in(ComPtr<ICoreWebView2Environment>::retain(environment));
  return S_OK;
}

void WebViewSession::create_controller() {
  auto completed = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      self_.to<&WebViewSession::on_controller>());
  const HRESULT started = environment_->CreateCoreWebView2Controller(parent_, completed.get());
  if (FAILED(started))
    owner_.on_web_view_failed(hresult_error("web-view", "creating the web view", started));
}

HRESULT WebViewSession::on_controller(HRESULT result, ICoreWebView2Controller* controller) {
  if (FAILED(result) || !controller) {
    owner_.on_web_view_failed(
        hresult_error("web-view", "creating the web view", FAILED(result) ? result : E_POINTER));
    return S_OK;
  }
  controller_ = ComPtr<ICoreWebView2Controller>::retain(controller);
  if (const HRESULT got = controller->get_CoreWebView2(web_view_.put());
      FAILED(got) || !web_view_) {
    owner_.on_web_view_failed(
        hresult_error("web-view", "ICoreWebView2Controller::get_CoreWebView2", got));
    return S_OK;
  }
  if (auto attached = attach_handlers(); !attached) {
    owner_.on_web_view_failed(attached.error());
    return S_OK;
  }
  fit();
  // A hidden web view still loads and answers; the window would stay blank.
  if (const HRESULT shown = controller_->put_IsVisible(TRUE); FAILED(shown)) {
    log_failure("web-view", "showing the web view",
                hresult_error("web-view", "ICoreWebView2Controller::put_IsVisible", shown));
  }
  if (auto ready = owner_.on_web_view_ready(*web_view_.get()); !ready) {
    owner_.on_web_view_failed(ready.error());
    return S_OK;
  }
  // Everything is in place before the first document starts. A pop-up's web view has no
  // address of its own: the runtime navigates it to the page's request.
  if (pending_navigation_.empty()) return S_OK;
  const std::wstring start = to_wide(std::exchange(pending_navigation_, {}));
  if (const HRESULT navigated = web_view_->Navigate(start.c_str()); FAILED(navigated)) {
    owner_.on_web_view_failed(hresult_error("web-view", "ICoreWebView2::Navigate", navigated));
  }
  return S_OK;
}

Status WebViewSession::navigate(const std::string& url) {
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

void WebViewSession::renew(bool browser_gone, const std::string& url) {
  if (!browser_gone && web_view_) {
    if (auto loaded = navigate(url); !loaded)
      log_failure("web-view", "loading the page again", loaded.error());
    return;
  }
  // Every call on the old web view fails now; it is closed all the same, which lets go of
  // what the runtime holds of ours.
  close();
  pending_navigation_ = url;
  start();
}

void WebViewSession::close() {
  downloads_.reset();
  subscriptions_.clear();
  // The runtime wants its controller closed while the parent window still exists: it hosts
  // its content in windows of its own inside it.
  if (controller_) controller_->Close();
  web_view_.reset();
  controller_.reset();
  environment_.reset();
}

void WebViewSession::fit() {
  RECT client{};
  if (!controller_ || !GetClientRect(parent_, &client)) return;
  // A web view left at its old bounds shows cut off or beside blank space until the next size.
  if (const HRESULT fitted = controller_->put_Bounds(client); FAILED(fitted)) {
    log_failure("web-view", "fitting the web view to its window",
                hresult_error("web-view", "ICoreWebView2Controller::put_Bounds", fitted));
  }
}

void WebViewSession::parent_moved() {
  if (!controller_) return;
  if (const HRESULT notified = controller_->NotifyParentWindowPositionChanged(); FAILED(notified)) {
    log_failure(
        "web-view", "telling the web view its window moved",
        hresult_error("web-view", "ICoreWebView2Controller::NotifyParentWindowPositionChanged",
                      notified));
  }
}

void WebViewSession::take_focus() {
  if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// --- what the web view is told when it is made ------------------------------------------------

Status WebViewSession::configure() {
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

  if (const HRESULT added =
          web_view_->AddScriptToExecuteOnDocumentCreated(bridge_shim_source().c_str(), nullptr);
      FAILED(added)) {
    return fail_hresult("web-view", "adding the bridge script", added);
  }
  if (!spec_.page_script.empty()) {
    const std::wstring script = top_frame_only(spec_.page_script);
    if (const HRESULT added =
            web_view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr);
        FAILED(added)) {
      return fail_hresult("web-view", "adding the page script", added);
    }
  }
  // Only the app's own origin is asked of us; everything else goes to the network.
  const std::wstring app_filter = to_wide(app_page_url("*"));
  if (const HRESULT added = web_view_->AddWebResourceRequestedFilter(
          app_filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
      FAILED(added)) {
    return fail_hresult("web-view", "AddWebResourceRequestedFilter", added);
  }
  return {};
}

Status WebViewSession::attach_handlers() {
  if (auto configured = configure(); !configured) return configured;
  using View = ICoreWebView2;
  using Self = WebViewSession;
  ICoreWebView2& view = *web_view_.get();
  // Each handler reaches the session only while it lives. All are asked for, in this order;
  // should one fail, those made are removed again as this returns.
  Result<EventSubscription> made[] = {
      subscribe<&View::add_WebResourceRequested, &View::remove_WebResourceRequested>(
          view, self_.to<&Self::on_resource_requested>()),
      subscribe<&View::add_WebMessageReceived, &View::remove_WebMessageReceived>(
          view, self_.to<&Self::on_web_message>()),
      subscribe<&View::add_NavigationStarting, &View::remove_NavigationStarting>(
          view, self_.to<&Self::on_navigation_starting>()),
      subscribe<&View::add_NewWindowRequested, &View::remove_NewWindowRequested>(
          view, self_.to<&Self::on_new_window>()),
      subscribe<&View::add_ProcessFailed, &View::remove_ProcessFailed>(
          view, self_.to<&Self::on_process_failed>()),
      // Only a pop-up's page may close its window; the main window's stays.
      options_.page_may_close
          ? subscribe<&View::add_WindowCloseRequested, &View::remove_WindowCloseRequested>(
                view, self_.to<&Self::on_window_close_requested>())
          : Result<EventSubscription>(),
  };
  for (auto& each : made) {
    if (!each) return std::unexpected(each.error());
  }
  auto downloads = WebViewDownloads::attach(view, host_);
  if (!downloads) return std::unexpected(downloads.error());
  for (auto& each : made) {
    if (*each) subscriptions_.push_back(std::move(*each));
  }
  downloads_ = std::move(*downloads);
  return {};
}

// --- the web view's events --------------------------------------------------------------------

HRESULT WebViewSession::on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  LPWSTR raw_uri = nullptr;
  if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&raw_uri))) return S_OK;
  const std::string uri = take_co_task_string(raw_uri);
  const AssetResponse answer = app_asset_response(uri);
  ComPtr<IStream> content;
  if (answer.status == 200) {
    *content.put() =
        SHCreateMemStream(answer.content.data(), static_cast<UINT>(answer.content.size()));
    if (!content) return E_OUTOFMEMORY;
  }
  ComPtr<ICoreWebView2WebResourceResponse> response;
  const std::wstring reason(answer.reason);
  environment_->CreateWebResourceResponse(content.get(), answer.status, reason.c_str(),
                                          answer.headers.c_str(), response.put());
  if (!response) return S_OK;
  // Without the response the request goes on to the network, where the app's origin does
  // not exist: the page fails to load.
  if (const HRESULT put = args->put_Response(response.get()); FAILED(put)) {
    log_failure(
        "web-view", "serving " + uri,
        hresult_error("web-view", "ICoreWebView2WebResourceRequestedEventArgs::put_Response", put));
  }
  return S_OK;
}

HRESULT WebViewSession::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_source = nullptr;
  LPWSTR raw_text = nullptr;
  if (!events || FAILED(args->get_Source(&raw_source))) return S_OK;
  const std::string source = take_co_task_string(raw_source);
  // A message that is not a string is none of ours.
  if (FAILED(args->TryGetWebMessageAsString(&raw_text))) return S_OK;
  const std::string text = take_co_task_string(raw_text);
  auto request = parse_page_request(text);
  if (!request) return S_OK;
  const PageCaller caller{spec_.label, true, source};
  const PageAnswer answer = events->on_page_message(caller, request->command);
  const std::wstring reply = to_wide(page_reply(request->id, answer));
  if (!web_view_) return S_OK;
  // A reply that does not arrive leaves the page's call waiting for good; the log names the
  // call, never what it carried.
  if (const HRESULT posted = web_view_->PostWebMessageAsJson(reply.c_str()); FAILED(posted)) {
    log_failure("web-view", "answering page command " + std::to_string(request->id),
                hresult_error("web-view", "ICoreWebView2::PostWebMessageAsJson", posted));
  }
  return S_OK;
}

HRESULT WebViewSession::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  AppEvents* events = host_.events();
  LPWSTR raw_uri = nullptr;
  // Without the application nothing may load; the event only comes for the top-level document.
  if (!events || FAILED(args->get_Uri(&raw_uri))) return args->put_Cancel(TRUE);
  const std::string uri = take_co_task_string(raw_uri);
  if (events->on_navigation(uri) == NavigationAction::cancel) args->put_Cancel(TRUE);
  return S_OK;
}

HRESULT WebViewSession::on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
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
  if (const HRESULT got = args->GetDeferral(request.deferral.put());
      FAILED(got) || !request.deferral) {
    log_failure("window", "opening a pop-up",
                hresult_error("web-view", "GetDeferral", FAILED(got) ? got : E_POINTER));
    return args->put_Handled(TRUE);
  }
  request.args = ComPtr<ICoreWebView2NewWindowRequestedEventArgs>::retain(args);
  request.environment = environment_;
  request.opener = parent_;
  request.opener_spec = spec_;
  logged("window", "opening a pop-up", host_.adopt_popup(std::move(request)));
  return S_OK;
}

HRESULT WebViewSession::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  bool browser_gone = false;
  WebProcessEnd why = WebProcessEnd::crashed;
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
      why = WebProcessEnd::unresponsive;
      break;
    default:
      // A frame's own process (its frames show an error page, the top document runs on) and
      // the helper processes (the GPU's, utilities') are started again by the runtime itself.
      return S_OK;
  }
  // What follows runs once this handler has returned, never inside the failed web view's event.
  if (!PostMessageW(parent_, renew_web_view_message, browser_gone ? 1 : 0,
                    static_cast<LPARAM>(why))) {
    log_failure("web-view", "recovering the web view", last_error("web-view", "PostMessageW"));
  }
  return S_OK;
}

HRESULT WebViewSession::on_window_close_requested() {
  // From the loop, not inside the runtime's own event: the close takes the web view that
  // raised it. The window's close button takes the same way.
  if (!PostMessageW(parent_, WM_CLOSE, 0, 0)) {
    log_failure("window", "closing a pop-up", last_error("window", "PostMessageW (WM_CLOSE)"));
  }
  return S_OK;
}

}  // namespace orvanta::windows_shell
