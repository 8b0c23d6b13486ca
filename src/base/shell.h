// `Shell`: the application's shared state. Each field sits behind its own lock (held for one
// read or write) or is atomic; it is created once by the setup step and never replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/available_update.h"
#include "url/url.h"

namespace orvanta {

// A value behind its own mutex. Every access is one short critical section.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Runs `fn(value)` under the lock and returns its result.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return std::forward<Fn>(fn)(value_);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

struct Shell {
  explicit Shell(url::Url origin, std::optional<std::string> initial_last_page)
      : dashboard_origin(std::move(origin)), last_page(std::move(initial_last_page)) {}

  const url::Url dashboard_origin;
  Guarded<std::optional<std::string>> last_page;
  // Keyed by the download's address; the same address may be downloading more than once.
  Guarded<std::multimap<std::string, std::filesystem::path>> download_destinations;
  // Filled by the update task before it asks; emptied by the install step.
  Guarded<std::optional<update::PendingUpdate>> pending_update;
  Guarded<std::optional<std::string>> pending_verifier;
  Guarded<std::uint32_t> badge_count;
  std::atomic<bool> quitting{false};
};

}  // namespace orvanta
