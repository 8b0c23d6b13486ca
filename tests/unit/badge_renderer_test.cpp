// The badge's pixels: the worked values and edge cases, one table row each.
#include "attention/badge_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba clear{0, 0, 0, 0};
constexpr Rgba white{255, 255, 255, 255};
constexpr Rgba red{237, 66, 69, 255};
constexpr Rgba blue{0, 0, 255, 255};

struct Rect {  // inclusive pixel bounds
  int x0, y0, x1, y1;
  bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  bool operator==(const Rect&) const = default;
};

struct Pixel {
  int x, y;
  Rgba rgba;
};

struct Case {
  const char* name = "";
  std::uint32_t width = 0;
  std::size_t bytes = 0;  // buffer length; may end in a partial row
  Rgba base{};            // every pixel of the buffer starts as this
  float cx = 0, cy = 0, radius = 0;
  const char* text = "";
  std::vector<Pixel> pixels{};          // exact values
  std::optional<Rect> white_bounds{};   // bounding box of the opaque white pixels
  std::vector<Rect> white_exactly{};    // when set: the white pixels are exactly these
  std::optional<float> clear_beyond{};  // pixel centres this far from the centre stay `base`
  bool untouched = false;               // the whole buffer stays as it was
};

// A tray icon of `size` pixels with the disc in its bottom-right corner, on an opaque base so
// only the text is white.
Case tray(const char* name, std::uint32_t size, const char* text, Rect block) {
  const float r = 0.34f * static_cast<float>(size);
  const float c = static_cast<float>(size) - r;
  return Case{.name = name,
              .width = size,
              .bytes = std::size_t{4} * size * size,
              .base = blue,
              .cx = c,
              .cy = c,
              .radius = r,
              .text = text,
              .white_bounds = block};
}

Case overlay(const char* name, const char* text) {
  return Case{.name = name,
              .width = 32,
              .bytes = 4 * 32 * 32,
              .base = clear,
              .cx = 16,
              .cy = 16,
              .radius = 16,
              .text = text,
              .clear_beyond = 16.5f};
}

template <class Fn>
Case with(Case c, Fn&& change) {
  change(c);
  return c;
}

const std::vector<Case> cases = {
    with(overlay("overlay_5", "5"),
         [](Case& c) {
           c.pixels = {{0, 0, clear}, {0, 16, {237, 66, 69, 253}}, {1, 16, red}, {16, 16, white}};
           c.white_bounds = Rect{12, 9, 20, 23};
         }),
    with(overlay("overlay_9_plus", "9+"),
         [](Case& c) {
           // (16,16) is the gap between the glyphs; the "+" spans columns 18 to 26.
           c.pixels = {{16, 16, red},   {18, 15, white}, {26, 17, white},
                       {21, 12, white}, {18, 12, red},   {27, 15, red}};
           c.white_bounds = Rect{6, 9, 26, 23};
         }),
    with(overlay("overlay_1", "1"),
         [](Case& c) {
           c.white_exactly = {{15, 9, 17, 20}, {12, 12, 14, 14}, {12, 21, 20, 23}};
         }),
    tray("tray_32_one_char", 32, "5", {18, 16, 23, 25}),
    tray("tray_32_two_chars", 32, "9+", {14, 16, 27, 25}),
    tray("tray_48_one_char", 48, "5", {27, 24, 35, 38}),
    tray("tray_48_two_chars", 48, "9+", {21, 24, 41, 38}),
    with(overlay("shorter_than_a_row", "5"),
         [](Case& c) {
           c.bytes = 4 * 32 - 1;
           c.untouched = true;
         }),
    // Two whole rows of four pixels are drawn (scale 8 puts the glyph's middle row on them);
    // the three trailing bytes are not touched.
    Case{.name = "partial_last_row_untouched",
         .width = 4,
         .bytes = 4 * 4 * 2 + 3,
         .base = clear,
         .cx = 2,
         .cy = 2,
         .radius = 40,
         .text = "8",
         .pixels = {{0, 0, white}, {3, 1, white}}},
    // Scale 3: left = nearest(-4.5) = -5 and top = nearest(-7.5) = -8, both rounded away from
    // zero. Of the glyph "8" only its last column and the right of its middle column show.
    Case{.name = "clipped_at_negative_left_and_top",
         .width = 8,
         .bytes = 4 * 8 * 8,
         .base = clear,
         .cx = 0,
         .cy = 0,
         .radius = 16,
         .text = "8",
         .white_exactly = {{0, 0, 3, 0}, {1, 1, 3, 3}, {0, 4, 3, 6}}},
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BadgeRendererTest : public ::testing::TestWithParam<Case> {};

TEST_P(BadgeRendererTest, DrawsTheSpecifiedPixels) {
  const Case& c = GetParam();
  std::vector<std::uint8_t> buffer(c.bytes);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = c.base[i % 4];
  const std::vector<std::uint8_t> before = buffer;

  draw_badge(buffer, c.width, c.cx, c.cy, c.radius, c.text);

  if (c.untouched) {
    EXPECT_EQ(buffer, before);
    return;
  }
  const int height = static_cast<int>(c.bytes / 4 / c.width);
  const int w = static_cast<int>(c.width);
  auto at = [&](int x, int y) {
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * c.width + x);
    return Rgba{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3]};
  };
  for (const Pixel& p : c.pixels) {
    EXPECT_EQ(at(p.x, p.y), p.rgba) << "pixel (" << p.x << ", " << p.y << ")";
  }

  std::optional<Rect> bounds;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool is_white = at(x, y) == white;
      if (is_white) {
        bounds = bounds ? Rect{std::min(bounds->x0, x), std::min(bounds->y0, y),
                               std::max(bounds->x1, x), std::max(bounds->y1, y)}
                        : Rect{x, y, x, y};
      }
      if (!c.white_exactly.empty()) {
        bool expected = false;
        for (const Rect& r : c.white_exactly) expected = expected || r.contains(x, y);
        EXPECT_EQ(is_white, expected) << "pixel (" << x << ", " << y << ")";
      }
      if (c.clear_beyond) {
        const float dx = x + 0.5f - c.cx, dy = y + 0.5f - c.cy;
        if (std::sqrt(dx * dx + dy * dy) >= *c.clear_beyond) {
          EXPECT_EQ(at(x, y), c.base) << "pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
  if (c.white_bounds) {
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, *c.white_bounds) << "white spans (" << bounds->x0 << ", " << bounds->y0
                                        << ") to (" << bounds->x1 << ", " << bounds->y1 << ")";
  }
  const std::size_t whole = static_cast<std::size_t>(height) * c.width * 4;
  for (std::size_t i = whole; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], before[i]) << "byte " << i << " after the last whole row";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadgeRendererTest, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadgeTextTest, DigitsUpToNineThenNinePlus) {
  const std::pair<std::uint32_t, std::string_view> table[] = {
      {0, "0"}, {1, "1"}, {9, "9"}, {10, "9+"}, {11, "9+"}, {9999, "9+"}, {4294967295u, "9+"}};
  for (const auto& [count, text] : table) EXPECT_EQ(badge_text(count), text) << count;
}

}  // namespace
}  // namespace orvanta
