// A window's web view and everything that lives and dies with it: the WebView2 environment,
// controller and web view, made in two asynchronous steps (the environment, then the
// controller) and again after their browser process ended; their settings and scripts; one
// handler per event; the downloads. It translates: each web-view event goes to the
// application's AppEvents and the answer is applied; nothing here decides what a page may do
// or where an address goes.
//
// The caller of a page command is what WebView2 itself reports: the window's own label, the
// top-level document (only its messages reach WebMessageReceived) and the document's address
// from the event's source, never anything the message says about itself.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/app_events.h"
#include "ports/error.h"
#include "ports/window_shell.h"
#include "shells/windows/com_handler.h"
#include "shells/windows/web_view_downloads.h"
#include "shells/windows/webview2_runtime.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class WebView2Window;

// A new-window request of a page that the application allowed, held open under its deferral
// until the pop-up's web view is handed back (or refused).
struct PopupRequest {
  ComPtr<ICoreWebView2NewWindowRequestedEventArgs> args;
  ComPtr<ICoreWebView2Deferral> deferral;
  // The opener's environment: the runtime takes only a web view of the same one.
  ComPtr<ICoreWebView2Environment> environment;
  HWND opener = nullptr;
  MainWindowSpec opener_spec;
};

// What a window needs from the shell that owns it.
class WebWindowHost {
 public:
  virtual ~WebWindowHost() = default;
  // Null once the application has detached.
  virtual AppEvents* events() = 0;
  virtual const WebView2Runtime& runtime() = 0;
  virtual const std::filesystem::path& browsing_data_folder() = 0;
  // The window is gone (WM_NCDESTROY); the host frees it later, outside the window procedure.
  virtual void on_window_destroyed(WebView2Window* window) = 0;
  // A pop-up the application allowed; the host makes and owns its window.
  virtual Status adopt_popup(PopupRequest request) = 0;
};

// Posted to the window by its web view's ProcessFailed handler, so that the web view recovers
// once that handler has returned, never inside the failed web view's own event. WPARAM is 1
// when the browser process ended (a new web view is needed), 0 when the page's did.
inline constexpr UINT renew_web_view_message = WM_APP + 1;

class WebViewSession {
 public:
  // What the session tells the window that owns it.
  class Owner {
   public:
    virtual ~Owner() = default;
    // The web view exists, shown and with every handler and script; nothing has loaded yet. A
    // pop-up's window hands it to the page's request here.
    virtual Status on_web_view_ready(ICoreWebView2& view) = 0;
    // The web view could not be made (or handed over).
    virtual void on_web_view_failed(const Error& error) = 0;
  };
  struct Options {
    // The page's window.close() closes the window (a pop-up's); elsewhere nobody listens.
    bool page_may_close = false;
  };

  // Nothing is made yet: start() or start_in() does that. `parent` outlives the session's web
  // view (close() runs on its WM_DESTROY).
  WebViewSession(WebWindowHost& host, Owner& owner, HWND parent, const MainWindowSpec& spec,
                 Options options);
  ~WebViewSession();
  WebViewSession(const WebViewSession&) = delete;
  WebViewSession& operator=(const WebViewSession&) = delete;

  // Makes a new environment, then the controller. Where `navigate` was called before the web
  // view exists, it loads that address once every handler is attached.
  void start();
  // Makes the controller in `environment` (a pop-up's, in its opener's).
  void start_in(ComPtr<ICoreWebView2Environment> environment);
  // Loads `url`, or, while the web view is being made, remembers it as the first address.
  Status navigate(const std::string& url);
  // After a process behind the web view ended: loads `url` in the same web view, or
  // (`browser_gone`) in a new environment and controller with the same settings, scripts and
  // handlers.
  void renew(bool browser_gone, const std::string& url);
  // Lets go of the web view: its handlers removed, its controller closed while the window
  // still exists, then the controller, web view and environment released. Does nothing once
  // done.
  void close();

  // The window's client area changed: the web view fills it.
  void fit();
  // The window moved: the web view places its own pop-ups (pickers, menus) from this.
  void parent_moved();
  void take_focus();

 private:
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void create_controller();
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  Status configure();
  Status attach_handlers();

  HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT on_window_close_requested();

  WebWindowHost& host_;
  Owner& owner_;
  HWND parent_;
  MainWindowSpec spec_;
  Options options_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  // Where the web view goes once it exists: the start page, a later navigate(), a renewal's.
  std::string pending_navigation_;
  // One per handler attached to the web view, each removed when the web view goes.
  std::vector<EventSubscription> subscriptions_;
  std::unique_ptr<WebViewDownloads> downloads_;
  WeakSelf<WebViewSession> self_{this};
};

}  // namespace orvanta::windows_shell
