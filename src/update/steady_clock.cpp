#include "update/steady_clock.h"

#include <condition_variable>
#include <mutex>

#include "base/stoppable_wait.h"

namespace orvanta::update {

bool SteadyClock::wait_for(std::chrono::seconds duration, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  // Nothing but the stop request ever notifies, so the predicate is "stopped"; a spurious
  // wake-up goes back to waiting for the rest of the time.
  wait_stoppable_for(wake, lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace orvanta::update
