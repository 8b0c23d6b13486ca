// Fakes for the update task's ports: a clock the test moves by hand, recording dialogs and a
// recording installer. The clock is the one fake shared with the task's thread; the other two
// are used on the test's thread, which plays the loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/stoppable_wait.h"
#include "ports/clock.h"
#include "ports/dialogs.h"
#include "ports/installer.h"
#include "support/fake_platform.h"

namespace orvanta::testing {

// Time stands still until the test moves it. The task's thread records each wait and blocks in
// it; the test waits for that (a positive sentinel, never a sleep) and then moves time on.
class FakeClock final : public Clock {
 public:
  bool wait_for(std::chrono::seconds duration, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    sleeps_.push_back(duration);
    const auto until = now_ + duration;
    changed_.notify_all();
    return wait_stoppable(changed_, lock, stop, [&] { return now_ >= until; });
  }

  // Blocks until the task has begun its `count`-th wait; false if that does not happen within
  // a guard time far beyond any real run (so a broken task fails the test instead of hanging).
  bool await_sleep(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return sleeps_.size() >= count; });
  }

  void advance(std::chrono::seconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    changed_.notify_all();
  }

  std::vector<std::chrono::seconds> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::seconds now_{0};
  std::vector<std::chrono::seconds> sleeps_;
};

class FakeDialogs final : public Dialogs {
 public:
  struct Asked {
    Question question;
    std::function<void(bool)> on_answer;
  };
  Status ask(const Question& question, std::function<void(bool)> on_answer) override {
    asked.push_back({question, std::move(on_answer)});
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  std::vector<Asked> asked;
  bool fails = false;
};

// Packages go below `folder` (none set: finding it fails); an installation records the file's
// path and its bytes as they were when the installer was started on it.
class FakeInstaller final : public Installer {
 public:
  FakeInstaller() = default;
  explicit FakeInstaller(std::filesystem::path packages) : folder(std::move(packages)) {}
  struct Install {
    std::filesystem::path path;
    std::vector<std::uint8_t> package;
    std::vector<std::string> restart_args;
  };
  Result<std::filesystem::path> package_folder() override {
    if (folder.empty()) return std::unexpected(fake_error());
    return folder;
  }
  Status install(const std::filesystem::path& package,
                 const std::vector<std::string>& restart_args) override {
    std::ifstream file(package, std::ios::binary);
    installs.push_back({package, {std::istreambuf_iterator<char>(file), {}}, restart_args});
    if (fails) return std::unexpected(fake_error());
    return {};
  }
  std::filesystem::path folder;
  std::vector<Install> installs;  // every attempt, failed ones included
  bool fails = false;
};

}  // namespace orvanta::testing
