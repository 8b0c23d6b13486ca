// The system's secure random generator: ProcessPrng (bcryptprimitives.dll, the generator
// behind every other Windows API since Windows 10), looked up at run time, and
// BCryptGenRandom with the system's preferred generator where it is missing (wine has none).
#pragma once

#include <windows.h>

#include "ports/random.h"
#include "shells/windows/win32_handles.h"

namespace orvanta::windows_shell {

class SystemRandom final : public Random {
 public:
  enum class Source { best, bcrypt_only };
  explicit SystemRandom(Source source = Source::best);
  Status fill(std::span<std::uint8_t> out) override;
  bool uses_process_prng() const { return process_prng_ != nullptr; }

 private:
  using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);
  UniqueModule primitives_;
  ProcessPrngFunction process_prng_ = nullptr;
};

}  // namespace orvanta::windows_shell
