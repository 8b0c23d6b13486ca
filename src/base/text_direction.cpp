#include "base/text_direction.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "base/text.h"

namespace orvanta {
namespace {

struct Range {
  char32_t first, last;
};

// The characters of bidirectional class R and AL, as ranges in order. Inside the right-to-left
// blocks the gaps are what decides nothing: combining marks (NSM), the Arabic number signs and
// digits (AN, EN) and the Arabic punctuation that is neutral.
constexpr auto right_to_left_ranges = std::to_array<Range>({
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0}, {0x05C3, 0x05C3},
    {0x05C6, 0x05C6},   {0x05C8, 0x05FF},  // Hebrew letters and punctuation
    {0x0608, 0x0608},   {0x060B, 0x060B}, {0x060D, 0x060D},
    {0x061B, 0x064A},  // Arabic letters (U+061C is the Arabic letter mark)
    {0x066D, 0x066F},   {0x0671, 0x06D5}, {0x06E5, 0x06E6},
    {0x06EE, 0x06EF},   {0x06FA, 0x0710}, {0x0712, 0x072F},  // Arabic, then Syriac
    {0x074D, 0x07A5},   {0x07B1, 0x07EA},  // Syriac and Arabic supplements, Thaana, N'Ko
    {0x07F4, 0x07F5},   {0x07FA, 0x07FA}, {0x07FE, 0x0815},
    {0x081A, 0x081A},   {0x0824, 0x0824}, {0x0828, 0x0828},
    {0x0830, 0x0858},   {0x085C, 0x088F},  // Samaritan, Mandaic, Syriac supplement, Arabic ext.
    {0x08A0, 0x08C9},                      // Arabic extended-A letters
    {0x200F, 0x200F},                      // right-to-left mark
    {0xFB1D, 0xFB1D},   {0xFB1F, 0xFB28}, {0xFB2A, 0xFD3D},  // Hebrew and Arabic presentation forms
    {0xFD40, 0xFDFF},   {0xFE70, 0xFEFE}, {0x10800, 0x10FFF},  // historic right-to-left scripts
    {0x1E800, 0x1EFFF},  // Mende Kikakui, Adlam, Arabic mathematical letters
});

// Blocks outside the right-to-left ones whose characters are neutral or weak: everything else
// from U+00C0 up is a letter of some left-to-right script, or treated as one.
constexpr auto neutral_ranges = std::to_array<Range>({
    {0x00D7, 0x00D7},
    {0x00F7, 0x00F7},
    {0x02B9, 0x036F},  // modifier letters and combining marks
    {0x2000, 0x2BFF},  // punctuation, symbols, arrows, mathematical operators, shapes
    {0x2E00, 0x2E7F},  // supplemental punctuation
    {0x3000, 0x3004},  // ideographic space and punctuation
    {0xFE00, 0xFE6F},  // variation selectors, half marks, small and vertical forms
    {0xFEFF, 0xFEFF},
    {0xFFF0, 0xFFFF},
    {0x1F000, 0x1FAFF},  // tiles, cards, emoji and other pictographs
    {0xE0000, 0xE0FFF},  // tags and variation selectors
});

bool in(char32_t c, std::span<const Range> ranges) {
  const auto after = std::ranges::upper_bound(ranges, c, {}, &Range::first);
  return after != ranges.begin() && c <= std::prev(after)->last;
}

TextDirection direction_of(char32_t c) {
  if (c < 0x80) {
    const bool latin_letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return latin_letter ? TextDirection::left_to_right : TextDirection::neutral;
  }
  if (in(c, right_to_left_ranges)) return TextDirection::right_to_left;
  if (c == 0x200E) return TextDirection::left_to_right;
  if (c >= 0x0590 && c <= 0x08FF) return TextDirection::neutral;  // the gaps of the table
  if (c < 0x00C0) {
    // Latin-1's letters among its signs: ª µ º
    return c == 0xAA || c == 0xB5 || c == 0xBA ? TextDirection::left_to_right
                                               : TextDirection::neutral;
  }
  return in(c, neutral_ranges) ? TextDirection::neutral : TextDirection::left_to_right;
}

}  // namespace

TextDirection first_strong_direction(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = decode_utf8(text, at, IllFormed::replace);
    const TextDirection direction = direction_of(c->code_point);
    if (direction != TextDirection::neutral) return direction;
    at += c->length;
  }
  return TextDirection::neutral;
}

bool reads_right_to_left(std::string_view text) {
  return first_strong_direction(text) == TextDirection::right_to_left;
}

std::string with_paragraph_direction(std::string text, TextDirection direction) {
  if (direction == TextDirection::neutral || first_strong_direction(text) == direction) return text;
  const std::string_view mark = direction == TextDirection::right_to_left ? "\u200F" : "\u200E";
  text.insert(0, mark);
  return text;
}

TextDirection menu_direction(const std::vector<TrayMenuItem>& items) {
  for (const TrayMenuItem& item : items) {
    if (const TextDirection direction = first_strong_direction(item.label);
        direction != TextDirection::neutral) {
      return direction;
    }
  }
  return TextDirection::neutral;
}

}  // namespace orvanta
