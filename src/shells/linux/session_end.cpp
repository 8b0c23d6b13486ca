#include "shells/linux/session_end.h"

#include <glib-unix.h>

#include <csignal>

#include "base/edge.h"

namespace orvanta::linux_shell {

SessionEndSignals::SessionEndSignals(AppEvents& events) : events_(events) {
  // GLib turns the signals into loop events, so the handler runs as any other event does and
  // not inside a signal handler.
  term_source_ = g_unix_signal_add(SIGTERM, on_signal, this);
  interrupt_source_ = g_unix_signal_add(SIGINT, on_signal, this);
}

SessionEndSignals::~SessionEndSignals() {
  if (term_source_) g_source_remove(term_source_);
  if (interrupt_source_) g_source_remove(interrupt_source_);
}

gboolean SessionEndSignals::on_signal(gpointer data) {
  auto* self = static_cast<SessionEndSignals*>(data);
  at_edge("end of session", [self] { self->events_.on_end_requested(); });
  // A second signal while the application is ending asks the same again.
  return G_SOURCE_CONTINUE;
}

}  // namespace orvanta::linux_shell
