#include "attention/notices.h"

#include <algorithm>

#include "app/main_window.h"
#include "app/text.h"

namespace orvanta {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct Decoded {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};

// Decodes the character at `i` by the Unicode rules for well-formed UTF-8 (no overlong forms,
// no surrogates, nothing above U+10FFFF). An ill-formed sequence yields its maximal subpart,
// at least one byte, as the W3C/WHATWG decoders do.
Decoded decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t trailing = 0;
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
    return {0xFFFD, 1, false};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < trailing; ++k) {
    if (i + length >= s.size()) return {0xFFFD, length, false};
    const auto b = static_cast<unsigned char>(s[i + length]);
    if (b < lo || b > hi) return {0xFFFD, length, false};
    cp = (cp << 6) | (b & 0x3F);
    ++length;
    lo = 0x80, hi = 0xBF;
  }
  return {cp, length, true};
}

}  // namespace

std::string utf8_prefix(std::string_view text, std::size_t limit) {
  std::string out;
  out.reserve(std::min(text.size(), 4 * limit));
  std::size_t i = 0;
  for (std::size_t n = 0; n < limit && i < text.size(); ++n) {
    const Decoded d = decode_at(text, i);
    if (d.valid) {
      out.append(text.substr(i, d.length));
    } else {
      out.append(replacement_character);
    }
    i += d.length;
  }
  return out;
}

void Notices::notify(const Notice& notice) {
  Window* window = window_shell_.find_window(main_window_label);
  if (!window) return;
  // The dashboard is in view while the window has the focus. When the question fails we would
  // rather show a notice twice than lose it.
  if (auto focused = window->is_focused(); focused && *focused) return;

  Notification notification{.title = utf8_prefix(notice.title, notice_title_limit), .body = {}};
  if (notice.body && !trim_unicode_whitespace(*notice.body).empty()) {
    notification.body = utf8_prefix(*notice.body, notice_body_limit);
  }
  (void)notifier_.show(notification);
  (void)window->request_attention();
}

}  // namespace orvanta
