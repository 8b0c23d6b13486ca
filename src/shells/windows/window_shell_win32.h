// The Win32 window shell: the message loop of the main thread, the main window with its web
// view and the pop-ups its page opened, the tray icon, and the one way other threads reach the
// loop (post). It owns all of them: a window until it is destroyed, the rest until the end.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ports/app_events.h"
#include "ports/window_shell.h"
#include "shells/windows/session_end_win32.h"
#include "shells/windows/tray_win32.h"
#include "shells/windows/web_window.h"
#include "shells/windows/webview2_runtime.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class Win32WindowShell final : public WindowShell, public WebWindowHost {
 public:
  // On the loop thread, with COM up. `browsing_data` is the web view's user data folder.
  static Result<std::unique_ptr<Win32WindowShell>> create(WebView2Runtime runtime,
                                                          std::filesystem::path browsing_data);
  ~Win32WindowShell() override;
  Win32WindowShell(const Win32WindowShell&) = delete;
  Win32WindowShell& operator=(const Win32WindowShell&) = delete;

  void attach(AppEvents& events);
  // Closes the windows and the tray and drops posted tasks that have not run: after it nothing
  // reaches the application object.
  void detach();
  // Runs the loop until exit() (which the core also calls once the last window is gone);
  // answers the exit status.
  int run();

  Win32TrayIcon* tray() { return tray_.get(); }

  // WindowShell
  Window* find_window(std::string_view label) override;
  Result<Window*> create_main_window(const MainWindowSpec& spec) override;
  Result<Tray*> create_tray(const TraySpec& spec) override;
  Tray* find_tray(std::string_view id) override;
  const RgbaImage* default_window_icon() override { return icon_ ? &*icon_ : nullptr; }
  void exit(int code) override;
  void post(std::function<void()> task) override;

  // What wakes the loop for posted tasks: PostMessageW, or a test's stand-in that makes it fail.
  using PostMessageFunction = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  void post_message_through(PostMessageFunction post_message) { post_message_ = post_message; }

  // WebWindowHost
  AppEvents* events() override { return events_; }
  const WebView2Runtime& runtime() override { return runtime_; }
  const std::filesystem::path& browsing_data_folder() override { return browsing_data_; }
  void on_window_destroyed(WebView2Window* window) override;
  Status adopt_popup(PopupRequest request) override;

 private:
  Win32WindowShell(WebView2Runtime runtime, std::filesystem::path browsing_data);
  static LRESULT CALLBACK loop_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();
  void end_loop(int code);
  void on_session_end();
  // The application's exit work, once: when the loop ends, or earlier at the session's end.
  void finish();

  WebView2Runtime runtime_;
  std::filesystem::path browsing_data_;
  AppEvents* events_ = nullptr;
  std::optional<RgbaImage> icon_;
  UniqueWindow loop_window_;  // message-only: posted tasks, exit and freeing closed windows
  std::unique_ptr<SessionEndWindow> session_window_;
  // posted_lock_ guards the three below: post() is called from any thread.
  std::mutex posted_lock_;
  std::vector<std::function<void()>> posted_;
  bool accepting_posts_ = true;
  // A wake-up message is in the loop's queue and will take posted_ as one batch.
  bool wake_outstanding_ = false;
  PostMessageFunction post_message_ = &PostMessageW;
  std::map<std::string, std::unique_ptr<WebView2Window>, std::less<>> windows_;
  std::vector<std::unique_ptr<WebView2Window>> closed_;
  unsigned popup_counter_ = 0;
  std::unique_ptr<Win32TrayIcon> tray_;
  int exit_code_ = 0;
  bool ending_ = false;
  bool finished_ = false;
};

}  // namespace orvanta::windows_shell
