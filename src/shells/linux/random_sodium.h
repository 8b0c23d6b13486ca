// The system's secure random source through libsodium (getrandom(2) on Linux).
#pragma once

#include "ports/random.h"

namespace orvanta::linux_shell {

class SodiumRandom final : public Random {
 public:
  Status fill(std::span<std::uint8_t> out) override;
};

}  // namespace orvanta::linux_shell
