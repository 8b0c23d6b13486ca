// Waiting on a condition variable until a condition holds or a stop is requested.
//
// The standard's stop-aware waits register a std::stop_callback. Its destructor, when the stop
// callback is running at that moment on the thread that asked for the stop, waits for it to
// finish through the library's atomic wait, and mingw-w64's libstdc++ (GCC 12) implements that
// wait on Windows with a mutex and condition variable that can lose the wake-up: the waiting
// thread then never ends, and whoever joins it (the application, quitting) hangs with it. On
// Windows the waits below therefore look at the stop request every poll_interval instead of
// registering a callback; elsewhere they are the standard waits.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <stop_token>

namespace orvanta {

inline constexpr std::chrono::milliseconds stop_poll_interval{100};

// Waits until `pred` holds (true) or a stop is requested first (false), as
// std::condition_variable_any::wait with a stop token.
template <class Lock, class Predicate>
bool wait_stoppable(std::condition_variable_any& cv, Lock& lock, const std::stop_token& stop,
                    Predicate pred) {
#ifdef _WIN32
  while (!pred()) {
    if (stop.stop_requested()) return false;
    cv.wait_for(lock, stop_poll_interval);
  }
  return true;
#else
  return cv.wait(lock, stop, std::move(pred));
#endif
}

// The same, giving up after `duration` (then the predicate's value), as wait_for with a token.
template <class Lock, class Rep, class Period, class Predicate>
bool wait_stoppable_for(std::condition_variable_any& cv, Lock& lock, const std::stop_token& stop,
                        std::chrono::duration<Rep, Period> duration, Predicate pred) {
#ifdef _WIN32
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (!pred()) {
    if (stop.stop_requested()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return pred();
    cv.wait_for(lock,
                std::min<std::chrono::steady_clock::duration>(deadline - now, stop_poll_interval));
  }
  return true;
#else
  return cv.wait_for(lock, stop, duration, std::move(pred));
#endif
}

}  // namespace orvanta
