/*
 * Joins a working directory and arguments into one string and splits such a string again, the kind
 * number choosing the separator. Both directions repair the text with to_valid_utf8 and the
 * separators are ASCII, so no cut falls inside a character.
 */
#include "signin/handover.h"

#include <cstdint>

namespace orvanta {

std::string encode_handover(const Handover& handover) {
  std::string out = to_valid_utf8(handover.working_dir);
  for (const auto& arg : handover.args) {
    // Written before each argument, so an empty argument still comes back as an empty piece.
    out.push_back('\0');
    out += to_valid_utf8(arg);
  }
  return out;
}

std::optional<Handover> decode_handover(std::uint32_t kind, std::string_view data) {
  char separator;
  if (kind == handover_kind) {
    separator = '\0';
  } else if (kind == handover_kind_legacy) {
    separator = '|';
    // The legacy text ends at its first NUL, or at the end of the data when there is none.
    data = data.substr(0, data.find('\0'));
  } else {
    return std::nullopt;
  }
  const std::string text = to_valid_utf8(data);
  Handover result;
  std::size_t start = 0;
  bool first = true;
  // Runs at least once: empty data gives an empty working directory and no arguments.
  while (true) {
    const std::size_t end = text.find(separator, start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (first) {
      result.working_dir = std::move(piece);
      first = false;
    } else {
      result.args.push_back(std::move(piece));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return result;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<std::uint8_t>(s[i]);
    std::size_t len = 0;
    char32_t cp = 0, min = 0;
    if (b0 < 0x80) { out.push_back(s[i++]); continue; }
    if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; min = 0x10000; }
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<std::uint8_t>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // min refuses overlong forms: C0 80 decodes to 0, below 0x80.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      // Steps over one byte only, so E2 41 becomes U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

}  // namespace orvanta
