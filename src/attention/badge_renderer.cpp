#include "attention/badge_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvanta {
namespace {

// One row of a glyph is 3 bits; the highest bit is the left cell.
constexpr std::uint8_t digit_glyphs[10][5] = {
    {0b111, 0b101, 0b101, 0b101, 0b111},  // 0
    {0b010, 0b110, 0b010, 0b010, 0b111},  // 1
    {0b111, 0b001, 0b111, 0b100, 0b111},  // 2
    {0b111, 0b001, 0b111, 0b001, 0b111},  // 3
    {0b101, 0b101, 0b111, 0b001, 0b001},  // 4
    {0b111, 0b100, 0b111, 0b001, 0b111},  // 5
    {0b111, 0b100, 0b111, 0b101, 0b111},  // 6
    {0b111, 0b001, 0b001, 0b001, 0b001},  // 7
    {0b111, 0b101, 0b111, 0b101, 0b111},  // 8
    {0b111, 0b101, 0b111, 0b001, 0b111},  // 9
};
// Every character that is not a digit (in practice the "+" of "9+") gets the plus.
constexpr std::uint8_t plus_glyph[5] = {0b000, 0b010, 0b111, 0b010, 0b000};

constexpr int glyph_columns = 3;
constexpr int glyph_rows = 5;
constexpr int glyph_advance = 4;

// Past this the text could not land on any image we draw, and the integer arithmetic below
// would risk overflow; such a call draws the disc only.
constexpr float coordinate_limit = 1e12f;

// A UTF-8 continuation byte never starts a character.
bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

std::uint8_t to_channel(float value) {
  // std::round rounds halves away from zero, which is the rounding the badge is specified in.
  return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f));
}

void draw_disc(std::uint8_t* pixels, std::int64_t width, std::int64_t height, float cx, float cy,
               float radius) {
  for (std::int64_t y = 0; y < height; ++y) {
    const float dy = (static_cast<float>(y) + 0.5f) - cy;
    for (std::int64_t x = 0; x < width; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) - cx;
      float a = radius - std::sqrt(dx * dx + dy * dy) + 0.5f;
      if (!(a > 0.0f)) continue;  // outside the disc, or a NaN centre or radius
      a = std::min(a, 1.0f);
      std::uint8_t* p = pixels + 4 * (y * width + x);
      const float da = static_cast<float>(p[3]) / 255.0f;
      const float keep = 1.0f - a;
      const float alpha = a + da * keep;
      for (int c = 0; c < 3; ++c) {
        p[c] = to_channel(
            (static_cast<float>(badge_red[c]) * a + static_cast<float>(p[c]) * da * keep) / alpha);
      }
      p[3] = to_channel(alpha * 255.0f);
    }
  }
}

void fill_white(std::uint8_t* pixels, std::int64_t width, std::int64_t height, std::int64_t x0,
                std::int64_t y0, std::int64_t size) {
  const std::int64_t left = std::max<std::int64_t>(x0, 0);
  const std::int64_t right = std::min(x0 + size, width);
  const std::int64_t top = std::max<std::int64_t>(y0, 0);
  const std::int64_t bottom = std::min(y0 + size, height);
  for (std::int64_t y = top; y < bottom; ++y) {
    std::uint8_t* row = pixels + 4 * (y * width);
    std::fill(row + 4 * left, row + 4 * std::max(left, right), std::uint8_t{255});
  }
}

void draw_text(std::uint8_t* pixels, std::int64_t width, std::int64_t height, float cx, float cy,
               float radius, std::string_view text) {
  const auto n = std::count_if(text.begin(), text.end(), starts_character);
  if (n == 0) return;

  float scale_f = std::floor(radius * 1.1f / 5.0f);
  if (!(scale_f >= 1.0f)) scale_f = 1.0f;
  const float block_w = scale_f * static_cast<float>(glyph_advance * n - 1);
  const float left_f = std::round(cx - block_w / 2.0f);
  const float top_f = std::round(cy - scale_f * static_cast<float>(glyph_rows) / 2.0f);
  if (!(scale_f < coordinate_limit && std::fabs(left_f) < coordinate_limit &&
        std::fabs(top_f) < coordinate_limit)) {
    return;
  }
  const auto s = static_cast<std::int64_t>(scale_f);
  const auto left = static_cast<std::int64_t>(left_f);
  const auto top = static_cast<std::int64_t>(top_f);

  std::int64_t glyph_left = left;
  for (std::size_t i = 0; i < text.size() && glyph_left < width; ++i) {
    if (!starts_character(text[i])) continue;
    const char ch = text[i];
    const std::uint8_t* glyph = (ch >= '0' && ch <= '9') ? digit_glyphs[ch - '0'] : plus_glyph;
    for (int r = 0; r < glyph_rows; ++r) {
      for (int c = 0; c < glyph_columns; ++c) {
        if (glyph[r] & (0b100 >> c)) {
          fill_white(pixels, width, height, glyph_left + s * c, top + s * r, s);
        }
      }
    }
    glyph_left += glyph_advance * s;
  }
}

}  // namespace

void draw_badge(std::span<std::uint8_t> rgba, std::uint32_t width, float cx, float cy, float radius,
                std::string_view text) {
  if (width == 0) return;
  const auto height = static_cast<std::int64_t>(rgba.size() / 4 / width);
  if (height == 0) return;
  draw_disc(rgba.data(), width, height, cx, cy, radius);
  draw_text(rgba.data(), width, height, cx, cy, radius, text);
}

std::string_view badge_text(std::uint32_t count) {
  static constexpr std::string_view digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  return count > 9 ? std::string_view("9+") : digits[count];
}

}  // namespace orvanta
