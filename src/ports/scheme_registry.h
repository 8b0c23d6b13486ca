// Registers a URL scheme for the current user, pointing at the running executable.
#pragma once

#include <string>

#include "ports/error.h"

namespace orvanta {

class SchemeRegistry {
 public:
  virtual ~SchemeRegistry() = default;
  virtual Status register_scheme(const std::string& scheme) = 0;
};

}  // namespace orvanta
