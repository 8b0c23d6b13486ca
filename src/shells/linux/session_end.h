// The end of the desktop session as a process sees it: SIGTERM (the session manager at logout,
// systemd, kill) and SIGINT (Ctrl+C). Both become the application's end request on the loop
// thread, so the application ends through its own quit path and keeps what it saves at exit.
#pragma once

#include <glib.h>

#include "ports/app_events.h"

namespace orvanta::linux_shell {

class SessionEndSignals {
 public:
  explicit SessionEndSignals(AppEvents& events);
  ~SessionEndSignals();
  SessionEndSignals(const SessionEndSignals&) = delete;
  SessionEndSignals& operator=(const SessionEndSignals&) = delete;

 private:
  static gboolean on_signal(gpointer self);

  AppEvents& events_;
  guint term_source_ = 0;
  guint interrupt_source_ = 0;
};

}  // namespace orvanta::linux_shell
