// Where the application writes down what happened: failures it could not show anyone, and a
// handful of milestones. Each shell writes to its system's usual place for application logs.
#pragma once

#include <string_view>

namespace orvanta {

enum class LogLevel {
  debug,      // detail for whoever is chasing a fault
  milestone,  // the start, the dashboard reached, an update's steps, the end
  failure,    // something the application tried and could not do
};

class Log {
 public:
  virtual ~Log() = default;
  // May be called from any thread. `component` names the feature ("tray", "update"); `text`
  // arrives already free of secrets.
  virtual void write(LogLevel level, std::string_view component, std::string_view text) = 0;
};

}  // namespace orvanta
