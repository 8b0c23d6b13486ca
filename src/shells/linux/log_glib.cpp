#include "shells/linux/log_glib.h"

#include <glib.h>

#include <string>

namespace orvanta::linux_shell {

void GLibLog::write(LogLevel level, std::string_view component, std::string_view text) {
  // Failures are messages, not warnings: GLib treats a warning as a programmer's error (fatal
  // under G_DEBUG=fatal-warnings), and a missing browser is not one.
  GLogLevelFlags flags = G_LOG_LEVEL_DEBUG;
  const char* priority = "7";
  if (level == LogLevel::failure) {
    flags = G_LOG_LEVEL_MESSAGE;
    priority = "5";
  } else if (level == LogLevel::milestone) {
    flags = G_LOG_LEVEL_INFO;
    priority = "6";
  }
  const std::string message = std::string(component) + ": " + std::string(text);
  const std::string component_field(component);
  const GLogField fields[] = {
      {"GLIB_DOMAIN", "orvanta", -1},
      {"PRIORITY", priority, -1},
      {"MESSAGE", message.c_str(), -1},
      {"ORVANTA_COMPONENT", component_field.c_str(), -1},
  };
  g_log_structured_array(flags, fields, G_N_ELEMENTS(fields));
}

}  // namespace orvanta::linux_shell
