// A Win32 top-level window holding one WebView2 web view that fills its client area: the main
// window, or a pop-up its page opened and the application allowed. It translates: each web-view
// and window event goes to the application's AppEvents and the answer is applied; nothing here
// decides what a page may do or where an address goes. A pop-up's web view gets the same
// handlers as the main window's, under its own label, less the page script.
//
// The caller of a page command is what WebView2 itself reports: the window's own label, the
// top-level document (only its messages reach WebMessageReceived) and the document's address
// from the event's source, never anything the message says about itself.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/app_events.h"
#include "ports/window.h"
#include "ports/window_shell.h"
#include "shells/windows/taskbar_attention.h"
#include "shells/windows/webview2_runtime.h"
#include "shells/windows/win32_handles.h"
#include "shells/windows/window_placement_win32.h"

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

// What the window needs from the shell that owns it.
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

class WebView2Window final : public Window {
 public:
  // Creates the window (not shown) and starts creating its web view, which then loads
  // `start_url`. The web view's handlers are attached before its first navigation.
  static Result<std::unique_ptr<WebView2Window>> create(WebWindowHost& host, const MainWindowSpec& spec,
                                                        const std::string& start_url);
  // Creates a pop-up's window (shown once its web view is handed back) and its controller in
  // the opener's environment. The runtime then navigates the new web view to the requested
  // address, through the same handlers.
  static Result<std::unique_ptr<WebView2Window>> create_popup(WebWindowHost& host, std::string label,
                                                              PopupRequest request);
  ~WebView2Window() override;
  WebView2Window(const WebView2Window&) = delete;
  WebView2Window& operator=(const WebView2Window&) = delete;

  std::string_view label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status focus() override;
  Status unminimise() override;
  Result<bool> is_focused() override;
  Result<bool> is_visible() override;
  Status request_attention() override;
  Status set_taskbar_badge(std::uint32_t count, const RgbaImage* overlay) override;
  Status navigate(const std::string& url) override;
  WindowPlacement& placement() override { return *placement_; }

  HWND window() const { return window_.get(); }

 private:
  WebView2Window(WebWindowHost& host, const MainWindowSpec& spec);
  Status create_window(const RECT& frame);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_minmax(MINMAXINFO& info);
  void fit_web_view();

  void create_web_view();
  // Lets go of the web view: its handlers removed, its controller closed while the window
  // still exists, then the controller, web view and environment released. Does nothing once done.
  void close_web_view();
  // The web view could not be made: the application decides what that means for the main
  // window; a pop-up's request ends without a window.
  void report_web_view_failure(const Error& error);
  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment);
  void create_controller();
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller);
  // A pop-up: hands its web view back to the request and shows the window.
  Status adopt_into_request();
  // A pop-up whose web view is not handed back: the request ends without a window.
  void refuse_request();
  Status attach_handlers();
  Status attach_popup_handlers();
  HRESULT on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args);
  HRESULT on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  HRESULT on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT on_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  HRESULT on_download_starting(ICoreWebView2DownloadStartingEventArgs* args);
  HRESULT on_download_state(ICoreWebView2DownloadOperation* operation);
  HRESULT on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  // After a process behind the web view ended: loads where the application says, in the same
  // web view, or (`browser_gone`) in a new environment and controller for this window with the
  // same settings, scripts and handlers. Closes the window where the application says nothing
  // (a pop-up).
  void renew_web_view(bool browser_gone, WebProcessEnd why);
  HRESULT on_window_close_requested();
  void close_later();

  WebWindowHost& host_;
  std::string label_;
  MainWindowSpec spec_;
  UniqueWindow window_;
  UniqueBrush background_;
  UniqueIcon big_icon_, small_icon_;
  std::unique_ptr<Win32Placement> placement_;
  std::optional<TaskbarOverlay> overlay_;
  // The badge to put back when the taskbar announces the window's button (again).
  std::optional<RgbaImage> badge_image_;
  std::uint32_t badge_count_ = 0;

  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  // Where the web view goes once it exists: the start page, or a later navigate().
  std::string pending_navigation_;
  // A pop-up's request, until its web view is handed back or refused.
  std::optional<PopupRequest> popup_request_;
  bool is_popup_ = false;
  // One per handler attached to the web view, each removed when the web view goes.
  std::vector<EventSubscription> subscriptions_;
  struct Download {
    ComPtr<ICoreWebView2DownloadOperation> operation;
    EventSubscription state_changed;
    std::string url;
  };
  std::vector<Download> downloads_;
  // Callbacks of the runtime hold this weakly: one that comes after the window is gone does
  // nothing.
  std::shared_ptr<WebView2Window*> self_ = std::make_shared<WebView2Window*>(this);
};

}  // namespace orvanta::windows_shell
