/*
 * Converts between UTF-8, UTF-16 and code points, and builds validation, trimming and substitution
 * on top. Forward readers of UTF-8 call decode_utf8 at an offset and step on by the length it
 * returns, which is at least one, so their loops end even on garbage. Functions that must deliver
 * text decode under `replace`, where a value always comes back and is dereferenced unchecked;
 * validation and trimming decode under `reject` and test the result.
 */
#include "base/text.h"

#include <algorithm>
#include <cstdint>

namespace orvanta {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::optional<Utf8Char> decode_utf8(std::string_view text, std::size_t at, IllFormed ill_formed) {
  const auto ill = [ill_formed](std::size_t length) -> std::optional<Utf8Char> {
    if (ill_formed == IllFormed::reject) return std::nullopt;
    return Utf8Char{replacement_character, length};
  };
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return Utf8Char{b0, 1};
  // The lead byte fixes how many bytes follow and the range the first of them must fall in:
  // that range is what rules out overlong forms, surrogates and values above U+10FFFF.
  std::size_t trailing = 0;
  // Example: in E0 80 80 the second byte is below the raised bound A0, so the overlong form is
  // refused after one byte.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    trailing = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    trailing = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    trailing = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    // Stray continuation bytes, C0 and C1 (which could only start overlong forms) and F5 to FF end
    // here; taking one byte lets decoding resume at the next.
    return ill(1);
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < trailing; ++k) {
    if (at + length >= text.size()) return ill(length);
    const auto b = static_cast<unsigned char>(text[at + length]);
    // The offending byte is not counted, so the next call reads it afresh: E2 41 gives U+FFFD of
    // length 1, then "A".
    if (b < lo || b > hi) return ill(length);
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++length;
    // Only the first trailing byte has a narrowed range.
    lo = 0x80, hi = 0xBF;
  }
  return Utf8Char{cp, length};
}

bool append_utf8(std::string& out, char32_t c, IllFormed ill_formed) {
  // Checked before anything is appended, so a rejected character leaves `out` untouched.
  if (is_surrogate(c) || c > 0x10FFFF) {
    if (ill_formed == IllFormed::reject) return false;
    c = replacement_character;
  }
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = decode_utf8(text, i, IllFormed::reject);
    if (!c) return false;
    i += c->length;
  }
  return true;
}

std::string utf8_prefix(std::string_view text, std::size_t limit) {
  std::string out;
  // Only an estimate: one bad byte becomes the three bytes of U+FFFD, so repaired text can outgrow
  // it.
  out.reserve(std::min(text.size(), 4 * limit));
  std::size_t i = 0;
  for (std::size_t n = 0; n < limit && i < text.size(); ++n) {
    const auto c = decode_utf8(text, i, IllFormed::replace);
    append_utf8(out, c->code_point, IllFormed::replace);
    i += c->length;
  }
  return out;
}

// No text has more characters than bytes, so this limit never cuts.
std::string to_valid_utf8(std::string_view text) { return utf8_prefix(text, text.size()); }

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: a sequence of one to three bytes gives one unit, one of four bytes gives
  // two.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = decode_utf8(text, i, IllFormed::replace);
    const char32_t cp = c->code_point;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += c->length;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  const auto is_high = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto is_low = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (is_high(c) && i + 1 < text.size() && is_low(text[i + 1])) {
      // The increment consumes the low half too, so the loop does not read it again as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    // An unpaired surrogate is left as it is: the encoder's replacement takes it.
    append_utf8(out, c, IllFormed::replace);
  }
  return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
  // Leading: decode forward.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto c = decode_utf8(text, begin, IllFormed::reject);
    // An ill-formed sequence counts as content, so trimming stops there and leaves it in place.
    if (!c || !is_white_space(c->code_point)) break;
    begin += c->length;
  }
  // Trailing: step back over continuation bytes to each sequence start.
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    const auto c = decode_utf8(text, start, IllFormed::reject);
    // The length test catches stray continuation bytes: for 20 80 the step back lands on the
    // space, whose length 1 falls short of `end`, so nothing is trimmed.
    if (!c || start + c->length != end || !is_white_space(c->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder is found at every position, so the loop would never end.
  if (placeholder.empty()) return;
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
    text.replace(at, placeholder.size(), value);
    // Resumes after the inserted value; otherwise replacing "%" with "%%" would match its own
    // output forever.
    at += value.size();
  }
}

}  // namespace orvanta
