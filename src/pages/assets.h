// The pages compiled into the program: the two shipped assets (served by the local app origin)
// and the page script injected into every top-level document.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvanta::pages {

struct Asset {
  std::string_view mime_type;
  std::span<const std::uint8_t> bytes;  // decompressed; valid for the life of the process
};

// "/index.html" or "/logo.png"; anything else is not an asset. Decompresses each asset once,
// on first use, and keeps it. Thread-safe.
std::optional<Asset> asset(std::string_view path);

std::string_view page_script();

}  // namespace orvanta::pages
