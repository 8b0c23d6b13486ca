// Waiting for a while in a background thread, in a way a stop request cuts short. Tests put a
// clock of their own in its place, so no test ever sleeps.
#pragma once

#include <chrono>
#include <stop_token>

namespace orvanta {

class Clock {
 public:
  virtual ~Clock() = default;
  // Waits `duration`, or less when `stop` is requested. Answers true when the whole time
  // passed, false when stopped.
  virtual bool wait_for(std::chrono::seconds duration, std::stop_token stop) = 0;
};

}  // namespace orvanta
