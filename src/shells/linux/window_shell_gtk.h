// The GTK window shell: owns the loop, the windows, the web context and the tray.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shells/linux/gobject_ptr.h"
#include "shells/linux/launcher_entry.h"
#include "shells/linux/tray_indicator.h"
#include "shells/linux/web_window.h"
#include "ports/window_shell.h"
#include "shells/linux/single_instance_gio.h"

namespace orvanta::linux_shell {

class GtkWindowShell final : public WindowShell, public WindowHost, public ActivationHost {
 public:
  // `bus` is the session bus (may be null); it outlives the shell.
  GtkWindowShell(std::string identifier, std::filesystem::path data_dir,
                 GObjectPtr<WebKitWebContext> context, GDBusConnection* bus);
  ~GtkWindowShell() override;

  void attach(AppEvents& events) {
    events_ = &events;
    attached_->store(true);
  }
  // Closes every window and the tray, and drops posted tasks that have not run yet: after it,
  // nothing reaches the application object any more.
  void detach();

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
  WebKitWebContext* web_context() override { return context_.get(); }
  WebKitWebView* adopt_popup(WebKitWebView* related) override;
  void on_window_destroyed(WebWindow* window) override;
  Status set_launcher_count(std::uint32_t count) override;
  std::string label_of_page(guint64 page_id) override;
  std::string take_activation_token() override { return std::exchange(activation_token_, {}); }

  // ActivationHost: a second start's token is at hand while the application handles its
  // hand-over, for bringing the window forward.
  void begin_activation(std::string token) override { activation_token_ = std::move(token); }
  void end_activation() override;

  // Runs the loop until exit() (which the core also calls once the last window is gone);
  // answers the exit status.
  int run();

  WebWindow* main_window();

 private:
  std::string identifier_;
  std::filesystem::path data_dir_;
  GDBusConnection* bus_;
  AppEvents* events_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  std::optional<RgbaImage> icon_;
  std::unique_ptr<IndicatorTray> tray_;
  LauncherEntry launcher_;
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows_;
  std::vector<std::unique_ptr<WebWindow>> closing_;
  unsigned popup_counter_ = 0;
  GMainLoopPtr loop_;
  int exit_code_ = 0;
  // Posted tasks hold this and run only while it says the application is attached.
  std::shared_ptr<std::atomic<bool>> attached_ = std::make_shared<std::atomic<bool>>(false);
  std::string activation_token_;
};

}  // namespace orvanta::linux_shell
