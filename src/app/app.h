// The application: its components, the setup step and the routing of every shell event to the
// component that owns it. It holds no product rule of its own beyond the order of things.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web_process_recovery.h"
#include "attention/badge.h"
#include "attention/notices.h"
#include "base/quit.h"
#include "base/settings.h"
#include "bridge/command_bridge.h"
#include "bridge/last_page.h"
#include "links/link_policy.h"
#include "links/open_limiter.h"
#include "downloads/download_router.h"
#include "geometry/geometry_store.h"
#include "ports/app_events.h"
#include "ports/desktop.h"
#include "signin/deep_link.h"
#include "signin/desktop_sign_in.h"
#include "tray/app_tray.h"
#include "tray/close_to_tray.h"
#include "update/update_task.h"

namespace orvanta {

class App final : public AppEvents, private PageCommands {
 public:
  // Whole when it returns: every component exists and the remembered page and window places
  // are read. `args` are the process's own arguments: "--hidden" among them starts without
  // showing the window, and an installed update starts the application again with the same
  // ones. A deep link among them acts on nothing: a cold start has no sign-in pending for a
  // callback to complete.
  App(const AppSettings& settings, Services services, const std::vector<std::string>& args,
      OpenLimiter::Clock clock = std::chrono::steady_clock::now);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // What can fail, once on the loop thread after the shell's services exist: the scheme's
  // registration, the main window and the tray; then the update task starts.
  Status setup();

  // For tests to follow the state the components keep.
  const Quitting& quitting() const { return quitting_; }
  const DesktopSignIn& sign_in() const { return sign_in_; }
  // Why the start failed after the loop began (the main window's web view could not be made),
  // or nothing. The start sequence reports it once the loop has ended.
  const std::optional<Error>& late_start_failure() const { return late_start_failure_; }

  NavigationAction on_navigation(std::string_view url) override;
  NavigationAction preview_navigation(std::string_view url) override;
  NewWindowAction on_new_window(std::string_view url) override;
  PageAnswer on_page_message(const PageCaller& caller, std::string_view message) override;
  void on_second_start(const std::vector<std::string>& args, const std::string& cwd) override;
  bool on_close_requested(std::string_view label) override;
  void on_window_moved(std::string_view label, ScreenPoint position) override;
  void on_window_resized(std::string_view label, PixelSize size) override;
  void on_end_requested() override;
  void on_tray_menu(std::string_view item_id) override;
  void on_tray_event(const TrayEvent& event) override;
  std::optional<std::filesystem::path> on_download_started(
      const std::string& url, const std::filesystem::path& proposed) override;
  void on_download_finished(const std::string& url, const DownloadEnd& end) override;
  std::optional<std::string> on_web_process_ended(std::string_view label,
                                                  WebProcessEnd why) override;
  void on_web_view_failed(std::string_view label, const Error& error) override;
  void on_last_window_closed() override;
  void on_exit() override;

 private:
  std::string start_url(bool by_person) override;
  void remember_page(const std::string& url) override;
  void open_external(const std::string& url) override;
  void set_badge(std::uint32_t count) override;
  void notify(const Notice& notice) override;

  // Handlers decide synchronously; their side effects run after they return, so the system
  // opener is never entered while the web view is still asking.
  void carry_out_later(LinkDecision decision);

  const AppSettings& settings_;
  Services services_;
  bool start_hidden_;
  LinkPolicy links_;
  Quitting quitting_;
  GeometryStore geometry_;
  LastPageStore last_page_;
  CommandBridge bridge_;
  DesktopSignIn sign_in_;
  CloseToTray close_to_tray_;
  Badge badge_;
  Notices notices_;
  DownloadRouter downloads_;
  OpenLimiter opens_;
  WebProcessRecovery recovery_;
  // The tray icon is made in setup, where its failure fails the start; until then there is no
  // icon to send its events.
  std::unique_ptr<AppTray> tray_;
  bool first_start_ = false;        // this run switched starting with the session on
  bool web_process_ended_ = false;  // the main window's web view has been lost once this run
  std::optional<Error> late_start_failure_;
  bool dashboard_reached_ = false;  // logged once a run
  // Last: its thread (started by setup) stops before anything it reaches is destroyed.
  update::UpdateTask update_;
};

}  // namespace orvanta
