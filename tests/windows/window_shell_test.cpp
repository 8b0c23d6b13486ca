// The window shell's loop under wine: tasks posted to it run on it, in order, even when a
// wake-up could not be posted.
#include "shells/windows/window_shell_win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "support/fake_platform.h"

namespace orvanta::windows_shell {
namespace {

// The application as far as the loop needs one: posted tasks run only while one is attached.
class QuietEvents final : public AppEvents {
 public:
  NavigationAction on_navigation(std::string_view) override { return NavigationAction::proceed; }
  NavigationAction preview_navigation(std::string_view) override {
    return NavigationAction::proceed;
  }
  NewWindowAction on_new_window(std::string_view) override { return NewWindowAction::deny; }
  PageAnswer on_page_message(const PageCaller&, std::string_view) override { return {}; }
  void on_second_start(const std::vector<std::string>&, const std::string&) override {}
  bool on_close_requested(std::string_view) override { return false; }
  void on_window_moved(std::string_view, ScreenPoint) override {}
  void on_window_resized(std::string_view, PixelSize) override {}
  void on_end_requested() override {}
  void on_tray_menu(std::string_view) override {}
  void on_tray_event(const TrayEvent&) override {}
  std::optional<std::filesystem::path> on_download_started(const std::string&,
                                                           const std::filesystem::path&) override {
    return std::nullopt;
  }
  void on_download_finished(const std::string&, const DownloadEnd&) override {}
  std::optional<std::string> on_web_process_ended(std::string_view, WebProcessEnd) override {
    return std::nullopt;
  }
  void on_web_view_failed(std::string_view, const Error&) override {}
  void on_last_window_closed() override {}
  void on_exit() override {}
};

// PostMessageW that fails its first `failures` calls as a full message queue does.
int failures = 0;
BOOL WINAPI flaky_post_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (failures > 0) {
    --failures;
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return PostMessageW(window, message, wparam, lparam);
}

// Ends a loop that would otherwise wait for good: the test then fails on what ran.
void CALLBACK give_up(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

TEST(WindowShellLoop, a_failed_wake_up_strands_no_later_task) {
  testing::RecordingLog log;
  InstalledLog installed(log);
  auto shell = Win32WindowShell::create(WebView2Runtime{}, std::filesystem::temp_directory_path());
  ASSERT_TRUE(shell) << shell.error().message;
  QuietEvents events;
  (*shell)->attach(events);
  (*shell)->post_message_through(flaky_post_message);
  failures = 1;

  std::vector<std::string> ran;
  (*shell)->post([&] { ran.push_back("first"); });  // its wake-up fails
  (*shell)->post([&] { ran.push_back("second"); });
  (*shell)->post([&] {
    ran.push_back("third");
    (*shell)->exit(0);
  });
  const UINT_PTR guard = SetTimer(nullptr, 0, 10'000, give_up);
  EXPECT_EQ((*shell)->run(), 0);
  KillTimer(nullptr, guard);

  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_TRUE(
      log.has(LogLevel::failure, "shell", "posting a task to the loop: loop: PostMessageW"));
  EXPECT_TRUE(log.has(LogLevel::failure, "shell", "(error 1816"));
  (*shell)->detach();
}

}  // namespace
}  // namespace orvanta::windows_shell
