// The GTK window shell: owns the loop, the windows, the web context and the tray.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "platform/linux/launcher_entry.h"
#include "platform/linux/tray_indicator.h"
#include "platform/linux/web_window.h"
#include "platform/window_shell.h"
#include "signin/handover.h"

namespace orvanta::linux_shell {

class LinuxShell final : public WindowShell, public WindowHost {
 public:
  LinuxShell(const AppSettings& settings, WebKitWebContext* context);
  ~LinuxShell() override;

  void attach(AppEvents& events) { events_ = &events; }

  // WindowShell
  Window* find_window(std::string_view label) override;
  Result<Window*> create_main_window(const MainWindowSpec& spec) override;
  Result<Tray*> create_tray(const TraySpec& spec) override;
  Tray* find_tray(std::string_view id) override;
  const RgbaImage* default_window_icon() override;
  void exit(int code) override;
  void post(std::function<void()> task) override;

  // WindowHost
  AppEvents& events() override { return *events_; }
  WebKitWebContext* web_context() override { return context_; }
  WebKitWebView* adopt_popup(WebKitWebView* related) override;
  void on_window_destroyed(WebWindow* window) override;
  Status set_launcher_count(std::uint32_t count) override;
  std::string label_of_page(guint64 page_id) override;
  std::string take_activation_token() override { return std::exchange(activation_token_, {}); }

  // A second start's hand-over: the application handles it while the start's activation token
  // is at hand for bringing the window forward.
  void on_handover(const Handover& handover, std::string activation_token);

  // Runs the loop until exit() or until the last window is gone; answers the exit status.
  int run();

  WebWindow* main_window();

 private:
  const AppSettings& settings_;
  AppEvents* events_ = nullptr;
  WebKitWebContext* context_;
  std::optional<RgbaImage> icon_;
  std::unique_ptr<IndicatorTray> tray_;
  LauncherEntry launcher_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::vector<std::unique_ptr<WebWindow>> closing_;
  unsigned popup_counter_ = 0;
  GMainLoop* loop_;
  int exit_code_ = 0;
  std::string activation_token_;
};

}  // namespace orvanta::linux_shell
