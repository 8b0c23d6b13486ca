// The log on Linux: GLib's structured logging under the domain "orvanta", as GNOME
// applications do. GLib's writer sends it to the journal where the session has one and to
// standard error otherwise; milestones and debug lines show with G_MESSAGES_DEBUG=orvanta.
#pragma once

#include "ports/log.h"

namespace orvanta::linux_shell {

class GLibLog final : public Log {
 public:
  void write(LogLevel level, std::string_view component, std::string_view text) override;
};

}  // namespace orvanta::linux_shell
