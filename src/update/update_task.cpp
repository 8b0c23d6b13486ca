#include "update/update_task.h"

#include <exception>
#include <utility>

#include "base/log.h"
#include "build_config.h"
#include "update/restart_question.h"

namespace orvanta::update {

UpdateSchedule build_schedule() {
  return {std::chrono::seconds(build::update_first_check_seconds),
          std::chrono::seconds(build::update_interval_seconds)};
}

UpdateTask::UpdateTask(Quitting& quitting, WindowShell& window_shell, UpdateSettings settings,
                       UpdateServices services, UpdateSchedule schedule)
    : quitting_(quitting),
      window_shell_(window_shell),
      settings_(std::move(settings)),
      services_(std::move(services)),
      schedule_(schedule),
      self_(std::make_shared<UpdateTask*>(this)) {}

UpdateTask::~UpdateTask() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void UpdateTask::start() {
  thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

void UpdateTask::run(std::stop_token stop) {
  if (!services_.clock.wait_for(schedule_.first_check, stop)) return;
  for (;;) {
    // The thread's entry: nothing may escape it (an escaping exception would end the process),
    // and a cycle that failed in any way is simply over.
    try {
      cycle(stop);
    } catch (const std::exception& e) {
      log_failure("update", "update cycle", Error{"exception", e.what()});
    } catch (...) {
      log_failure("update", "update cycle", Error{"exception", ""});
    }
    if (!services_.clock.wait_for(schedule_.interval, stop)) return;
  }
}

void UpdateTask::cycle(std::stop_token stop) {
  // Nothing of this run is in the package folder yet: whatever is, an earlier run left behind
  // (a declined update at its end, a crash, an installer that has finished with its file).
  if (!leftovers_removed_) {
    if (auto folder = services_.installer.package_folder()) remove_package_leftovers(*folder);
    leftovers_removed_ = true;
  }
  auto found = check(settings_, services_.http, stop);
  if (!logged("update", "checking for an update", found) || !*found) return;
  log_milestone("update", "version " + (*found)->version + " found");
  auto folder = services_.installer.package_folder();
  if (!logged("update", "finding the package folder", folder)) return;
  auto package = download(settings_, **found, services_.http, *folder, stop);
  if (!logged("update", "downloading version " + (*found)->version, package)) return;
  std::string version = (*found)->version;
  // Replaces any earlier find: every open question acts on the latest one.
  // The earlier find's file is removed after the lock is let go.
  auto earlier = with_pending([&](std::optional<PendingUpdate>& pending) {
    return std::exchange(pending, PendingUpdate{std::move(**found), std::move(*package)});
  });
  window_shell_.post([self = std::weak_ptr(self_), version = std::move(version)] {
    if (auto task = self.lock()) (*task)->ask(version);
  });
}

void UpdateTask::ask(const std::string& version) {
  // Not waiting for the answer: the next cycle may ask again while this question is open.
  auto asked = services_.dialogs.ask(
      restart_question(version), [self = std::weak_ptr(self_), version](bool accepted) {
        if (!accepted) {
          log_milestone("update", "version " + version + " declined");
          return;
        }
        if (auto task = self.lock()) (*task)->install();
      });
  logged("update", "asking to restart", asked);
}

void UpdateTask::install() {
  auto taken = with_pending(
      [](std::optional<PendingUpdate>& pending) { return std::exchange(pending, std::nullopt); });
  if (!taken) return;  // an earlier acceptance took it
  // From here on a close request closes the window, even if the installation fails.
  quitting_.begin();
  // Nothing is installed that was not verified in this very step, from the very file the
  // installer is started on.
  const std::string& version = taken->update.version;
  if (!logged("update", "verifying version " + version,
              verify_file(settings_, taken->update, taken->package.path()))) {
    return;
  }
  log_milestone("update", "version " + version + " verified");
  if (!logged("update", "installing version " + version,
              services_.installer.install(taken->package.path(), services_.restart_args))) {
    return;  // the file goes with `taken`
  }
  taken->package.hand_over();
  log_milestone("update", "version " + version + " installing; the application ends");
  quitting_.quit();
}

}  // namespace orvanta::update
