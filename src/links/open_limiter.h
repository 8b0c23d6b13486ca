// How many addresses and downloaded files may go to the system's handlers and file manager,
// and how fast. Each launch costs the loop a few milliseconds (the handler is looked up and a
// process started), and no person opens more than a few links a second; a page that asks for
// hundreds at once gets the first few and the rest are dropped, so the window stays responsive.
#pragma once

#include <chrono>
#include <functional>

namespace orvanta {

class OpenLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int burst = 8;                          // at once
  static constexpr std::chrono::milliseconds refill{250};  // then one per quarter second

  explicit OpenLimiter(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

  // True when one more open may go now (and counts it).
  bool take();

 private:
  Clock now_;
  int tokens_ = burst;
  std::chrono::steady_clock::time_point last_refill_{};
  bool started_ = false;
};

}  // namespace orvanta
