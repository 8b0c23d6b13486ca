// The update task: one background thread that checks for a new version 20 seconds after start
// and then 6 hours after the end of each cycle; downloads and verifies what it finds, keeps it
// as its pending update (a private file below the installer's package folder) and asks the user,
// through the loop, whether to restart now. The install step runs on the loop thread when the
// user accepts.
//
// Everything that goes wrong is silent: the user only ever sees the restart question.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/quit.h"
#include "ports/clock.h"
#include "ports/dialogs.h"
#include "ports/http_client.h"
#include "ports/installer.h"
#include "ports/window_shell.h"
#include "update/available_update.h"
#include "update/updater.h"

namespace orvanta::update {

struct UpdateSchedule {
  std::chrono::seconds first_check{20};
  std::chrono::seconds interval{21600};  // from the end of one cycle to the start of the next
};

// The schedule compiled into this build: the one above, or a test build's shorter one.
UpdateSchedule build_schedule();

// What the task needs from the shell.
struct UpdateServices {
  HttpClient& http;      // used on the task's thread only
  Dialogs& dialogs;      // used on the loop thread only
  Installer& installer;  // used on the loop thread only
  Clock& clock;          // used on the task's thread only
  // The process's own arguments without the program path: the installer starts the
  // application again with them.
  std::vector<std::string> restart_args;
};

class UpdateTask {
 public:
  UpdateTask(Quitting& quitting, WindowShell& window_shell, UpdateSettings settings,
             UpdateServices services, UpdateSchedule schedule = build_schedule());
  // Stops the thread: a pause ends at once and a transfer within about a second. The task
  // keeps the process alive no longer than that.
  ~UpdateTask();
  UpdateTask(const UpdateTask&) = delete;
  UpdateTask& operator=(const UpdateTask&) = delete;

  // Starts the thread and returns at once. Called once.
  void start();

  // Runs `fn(pending)` on the pending update under its lock and returns its result; tests look
  // at it and change it through here.
  template <class Fn>
  auto with_pending(Fn&& fn) {
    std::lock_guard lock(pending_mutex_);
    return std::forward<Fn>(fn)(pending_);
  }

 private:
  void run(std::stop_token stop);
  void cycle(std::stop_token stop);
  void ask(const std::string& version);
  void install();

  Quitting& quitting_;  // the loop thread's, like the install step that uses it
  WindowShell& window_shell_;
  const UpdateSettings settings_;
  UpdateServices services_;
  const UpdateSchedule schedule_;
  // The one value that crosses threads: the task's thread stores each verified find here, the
  // install step on the loop thread takes it. Reached through `with_pending` only.
  std::mutex pending_mutex_;
  std::optional<PendingUpdate> pending_;
  bool leftovers_removed_ = false;  // the task's thread's
  // Closures posted to the loop and answers from dialogs hold a weak reference to this, so
  // none of them reaches a task that is gone.
  std::shared_ptr<UpdateTask*> self_;
  // Last: the thread is stopped and joined before anything it uses is destroyed.
  std::jthread thread_;
};

}  // namespace orvanta::update
