// The clock of the running program: waits on a condition variable that a stop request wakes,
// so quitting never waits out a six-hour pause.
#pragma once

#include "ports/clock.h"

namespace orvanta::update {

class SteadyClock final : public Clock {
 public:
  bool wait_for(std::chrono::seconds duration, std::stop_token stop) override;
};

}  // namespace orvanta::update
