// How the build stored the shipped assets in the program: one backend per build, chosen in
// CMakeLists.txt together with the way the bytes are embedded.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanta::pages {

// The asset's bytes as served, from its stored form. The assets are ours and were stored by
// the build; a stored form that does not unpack means a broken build, and then the asset is
// served empty rather than half.
std::vector<std::uint8_t> unpack_asset(std::span<const unsigned char> stored);

}  // namespace orvanta::pages
