// Desktop notifications attributed to the application. `show` returns once the request is
// handed over; the display completes in the background and never blocks the loop.
#pragma once

#include <optional>
#include <string>

#include "ports/error.h"

namespace orvanta {

struct Notification {
  std::string title;
  std::optional<std::string> body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Status show(const Notification& notification) = 0;
};

}  // namespace orvanta
