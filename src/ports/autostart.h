// Start at login with the launch arguments given at construction ("--hidden").
#pragma once

#include "ports/error.h"

namespace orvanta {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

}  // namespace orvanta
