#include "shells/linux/random_sodium.h"

#include <sodium.h>

namespace orvanta::linux_shell {

Status SodiumRandom::fill(std::span<std::uint8_t> out) {
  // sodium_init is idempotent and thread-safe; it fails only when no random source exists,
  // and then nothing may be drawn.
  static const bool ready = sodium_init() >= 0;
  if (!ready) return fail("random", "no secure random source");
  randombytes_buf(out.data(), out.size());
  return {};
}

}  // namespace orvanta::linux_shell
