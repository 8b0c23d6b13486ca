// What follows when the engine's process behind the main window ends under it (a crash, the
// out-of-memory killer, a graphics driver fault): the window comes back on its page. Crashes in
// a row are not answered with reloads for ever: a page that brings its process down each time
// would keep the window blank and the machine busy, so the third within a minute shows the
// loader's offline state instead, whose retry starts the count anew.
#pragma once

#include <chrono>
#include <deque>
#include <functional>

namespace orvanta {

class WebProcessRecovery {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr int crashes_in_a_row = 3;
  static constexpr std::chrono::seconds window{60};

  explicit WebProcessRecovery(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

  // Counts a crash now: true when the window may load its page again, false when this one
  // completes a row and the offline state is shown (the count then starts anew).
  bool may_reload();

 private:
  Clock now_;
  std::deque<std::chrono::steady_clock::time_point> recent_;
};

}  // namespace orvanta
