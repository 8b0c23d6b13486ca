// The names and timings of the single-instance lock and the hand-over, shared by every shell:
// a named lock, a hand-over endpoint a second start looks for, and how long it looks and waits.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace orvanta {

struct InstanceNames {
  std::string lock;          // the named mutex (Windows) / lock file stem (Linux)
  std::string window_class;  // the hand-over window's class / socket stem
  std::string window_title;  // the hand-over window's title
};

InstanceNames instance_names(std::string_view identifier);

// A second start looks for the running instance this many times, this far apart (about a
// second in all), then waits this long for it to take the message.
inline constexpr int handover_looks = 40;
inline constexpr std::chrono::milliseconds handover_look_interval{25};
inline constexpr std::chrono::milliseconds handover_reply_timeout{10'000};
// The running instance answers every hand-over message with this, whatever its kind, so a
// second start never waits on a message it does not understand.
inline constexpr int handover_answer = 1;

}  // namespace orvanta
