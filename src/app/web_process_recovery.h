// What follows when the engine's process behind the main window ends under it (a crash, the
// out-of-memory killer, a graphics driver fault): the window goes back to its page through the
// loader, which waits for the dashboard's server should it be down as well.
//
// Crashes in a row are not answered with reloads for ever: a page that brings its process down
// each time would keep the window blank and the machine busy. The third within a minute holds
// the loader in its offline state, and only a person's retry or another page reached lets go of
// it. Nothing automatic does: a timed retry would load the same page and begin the same row.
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

  enum class Next {
    reload,        // the page comes back through the loader
    hold_offline,  // the loader shows the engine's offline state and waits for a person
  };

  explicit WebProcessRecovery(Clock now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

  // Counts a crash now and says what the window shows next.
  Next on_crash();
  // A person pressed the loader's retry, or the page the window would load has changed: the
  // offline state ends and the count starts anew. Nothing happens unless it holds.
  void let_go();

  bool holding() const { return holding_; }
  // The crashes counted in the current row (within the last minute), the latest included.
  int in_a_row() const { return static_cast<int>(recent_.size()); }

 private:
  Clock now_;
  std::deque<std::chrono::steady_clock::time_point> recent_;
  bool holding_ = false;
};

}  // namespace orvanta
