// The one way a GLib callback enters the application: nothing may unwind into C code. The
// application writes no log, so what is caught goes to GLib's debug channel only
// (G_MESSAGES_DEBUG=all shows it).
#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace orvanta::linux_shell {

template <class Fn>
void at_edge(const char* where, Fn&& fn) noexcept {
  try {
    std::forward<Fn>(fn)();
  } catch (const std::exception& e) {
    g_debug("%s: %s", where, e.what());
  } catch (...) {
    g_debug("%s: unknown exception", where);
  }
}

}  // namespace orvanta::linux_shell
