#include "app/startup.h"

#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "app/crash_debris.h"
#include "base/log.h"
#include "base/names.h"
#include "base/settings.h"

namespace orvanta {
namespace {

int start_failed(const Error& error) {
  log_failure("app", "starting", error);
  return fatal(start_failure(error.message));
}

// Stops the desktop's routes into the application when the sequence leaves, however it
// leaves. Declared after the application, so it runs before the application is destroyed.
class DetachOnExit {
 public:
  explicit DetachOnExit(Desktop& desktop) : desktop_(desktop) {}
  ~DetachOnExit() { desktop_.detach(); }
  DetachOnExit(const DetachOnExit&) = delete;
  DetachOnExit& operator=(const DetachOnExit&) = delete;

 private:
  Desktop& desktop_;
};

}  // namespace

bool is_hidden_start(const std::vector<std::string>& args) {
  return std::ranges::find(args, names::hidden_flag) != args.end();
}

std::string start_failure(std::string_view message) {
  return "failed to start " + std::string(names::product_name) + ": " + std::string(message);
}

int fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  return fatal_exit_status;
}

int run_application(Desktop& desktop, const std::vector<std::string>& args) {
  // First, so that every later failure of the start reaches it; last to go.
  InstalledLog installed_log(desktop.log());
  const bool start_hidden = is_hidden_start(args);
  // A build whose dashboard origin is not an https origin stops here, before anything else.
  auto settings = build_settings();
  if (!settings) return fatal(settings.error().message);

  // A second start stops here, before any window, tray icon or task of its own exists.
  SingleInstance& instance = desktop.single_instance();
  auto role = instance.acquire(settings->identifier, Handover{desktop.working_dir(), args});
  if (!role) return start_failed(role.error());
  if (*role == SingleInstance::Role::second) return 0;
  log_milestone("app", std::string(settings->product_name) + " " + std::string(names::version) +
                           " starts" + (start_hidden ? " hidden" : ""));

  if (auto started = desktop.start_toolkit(); !started) return start_failed(started.error());
  auto services = desktop.start_services(DesktopOptions{
      .dashboard_host = settings->production_url.hostname(),
      .autostart_args = {std::string(names::hidden_flag)},
  });
  if (!services) return start_failed(services.error());
  // The lock is ours, so any temporary left in the data folder is a killed run's.
  clear_crash_debris(services->folders);

  // A deep link among our own arguments completes nothing: the application holds them only to
  // start again with them after an update.
  App app(*settings, *services, args);
  DetachOnExit detach(desktop);
  desktop.attach(app);
  instance.listen(
      [&app](Handover handover) { app.on_second_start(handover.args, handover.working_dir); });
  if (auto ready = app.setup(); !ready) return start_failed(ready.error());
  const int status = desktop.run();
  if (const auto& failed = app.late_start_failure()) return start_failed(*failed);
  log_milestone("app", "ends with status " + std::to_string(status));
  return status;
}

}  // namespace orvanta
