#pragma once

#include <cstdint>
#include <vector>

namespace orvanta {

// 8-bit RGBA, straight alpha, rows top to bottom without padding.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace orvanta
