// The operating system's cryptographically secure random generator.
#pragma once

#include <cstdint>
#include <span>

#include "ports/error.h"

namespace orvanta {

class Random {
 public:
  virtual ~Random() = default;
  virtual Status fill(std::span<std::uint8_t> out) = 0;
};

}  // namespace orvanta
