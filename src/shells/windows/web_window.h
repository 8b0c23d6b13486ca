// A Win32 top-level window holding one web view that fills its client area: the main window,
// or a pop-up its page opened and the application allowed. The window keeps its procedure,
// its placement and its taskbar badge; its web view, with everything that lives and dies with
// it, is a WebViewSession it owns. Each window event goes to the application's AppEvents and
// the answer is applied; nothing here decides.
//
// A pop-up differs in three things, all decided when it is made: its web view is made in its
// opener's environment and handed to the page's request instead of loading an address; its
// page may close it; and a web view that cannot be made ends the request without a window
// rather than reaching the application.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ports/app_events.h"
#include "ports/window.h"
#include "ports/window_shell.h"
#include "shells/windows/taskbar_attention.h"
#include "shells/windows/web_view_session.h"
#include "shells/windows/win32_handles.h"
#include "shells/windows/window_placement_win32.h"

namespace orvanta::windows_shell {

class WebView2Window final : public Window, private WebViewSession::Owner {
 public:
  // Creates the window (not shown) and starts creating its web view, which then loads
  // `start_url`. The web view's handlers are attached before its first navigation.
  static Result<std::unique_ptr<WebView2Window>> create(WebWindowHost& host,
                                                        const MainWindowSpec& spec,
                                                        const std::string& start_url);
  // Creates a pop-up's window (shown once its web view is handed back) and its controller in
  // the opener's environment. The runtime then navigates the new web view to the requested
  // address, through the same handlers.
  static Result<std::unique_ptr<WebView2Window>> create_popup(WebWindowHost& host,
                                                              std::string label,
                                                              PopupRequest request);
  ~WebView2Window() override;
  WebView2Window(const WebView2Window&) = delete;
  WebView2Window& operator=(const WebView2Window&) = delete;

  std::string_view label() const override { return spec_.label; }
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
  WebView2Window(WebWindowHost& host, const MainWindowSpec& spec,
                 std::optional<PopupRequest> popup_request);
  Status create_window(const RECT& frame);
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void on_minmax(MINMAXINFO& info);
  // After a process behind the web view ended: the application says where the page goes
  // again; where it says nothing (a pop-up), the window closes.
  void on_web_process_ended(bool browser_gone, WebProcessEnd why);

  // WebViewSession::Owner
  Status on_web_view_ready(ICoreWebView2& view) override;
  void on_web_view_failed(const Error& error) override;
  // A pop-up whose web view is not handed back: the request ends without a window.
  void refuse_request();

  WebWindowHost& host_;
  MainWindowSpec spec_;
  const bool is_popup_;
  // A pop-up's request, until its web view is handed back or refused.
  std::optional<PopupRequest> popup_request_;
  UniqueWindow window_;
  UniqueBrush background_;
  UniqueIcon big_icon_, small_icon_;
  std::unique_ptr<Win32Placement> placement_;
  std::optional<TaskbarOverlay> overlay_;
  // The badge to put back when the taskbar announces the window's button (again).
  std::optional<RgbaImage> badge_image_;
  std::uint32_t badge_count_ = 0;
  // Made with the window, so that it exists whenever the window procedure runs; it goes before
  // the window does.
  std::unique_ptr<WebViewSession> session_;
};

}  // namespace orvanta::windows_shell
