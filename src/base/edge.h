// The one way an entry from the system reaches the application: a GLib signal or source, a
// window procedure, a COM callback, a posted task. Nothing may unwind into the system's code,
// and nothing caught there is lost: it is written to the log as a failure of the entry it
// came through. Each shell's only part in this is its Log, which puts the line where that
// system keeps application logs.
#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace orvanta {

// The log's component for what an edge caught.
inline constexpr std::string_view edge_component = "edge";

// Writes "<where>: exception: <what>" at failure level. Never throws: a log that cannot take
// the line loses it.
void log_caught(std::string_view where, std::string_view what) noexcept;

// Runs `fn`; anything it throws is logged under `where` (the entry's name, such as
// "posted task") and goes no further.
template <class Fn>
void at_edge(std::string_view where, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    log_caught(where, e.what());
  } catch (...) {
    log_caught(where, "unknown exception");
  }
}

}  // namespace orvanta
