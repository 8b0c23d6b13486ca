#include "shells/windows/random_system.h"

#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "shells/windows/win32_error.h"

namespace orvanta::windows_shell {

SystemRandom::SystemRandom(Source source) {
  if (source == Source::bcrypt_only) return;
  primitives_.reset(LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!primitives_) return;
  // GetProcAddress answers a generic function pointer; ProcessPrng's type is documented.
  process_prng_ = reinterpret_cast<ProcessPrngFunction>(
      reinterpret_cast<void*>(GetProcAddress(primitives_.get(), "ProcessPrng")));
  if (!process_prng_) primitives_.reset();
}

Status SystemRandom::fill(std::span<std::uint8_t> out) {
  // ProcessPrng is documented never to fail; its BOOL is checked all the same.
  if (process_prng_) {
    if (!process_prng_(out.data(), out.size())) return fail("random", "ProcessPrng failed");
    return {};
  }
  while (!out.empty()) {
    const ULONG chunk =
        static_cast<ULONG>(std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max()));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data(), chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return fail_hresult("random", "BCryptGenRandom", static_cast<HRESULT>(status));
    out = out.subspan(chunk);
  }
  return {};
}

}  // namespace orvanta::windows_shell
