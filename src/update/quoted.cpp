#include "update/quoted.h"

#include "base/log.h"

namespace orvanta::update {

std::string quote_untrusted(std::string_view text, std::size_t limit) {
  static constexpr char hex[] = "0123456789abcdef";
  // Scrubbed whole, then cut: a cut first could take an address's "@" away and leave a long
  // password looking like its host name.
  const std::string clean = without_secrets(text);
  std::size_t cut = std::min(limit, clean.size());
  // Never inside a character: the cut text may reach a journal that refuses broken UTF-8.
  while (cut > 0 && cut < clean.size() && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80)
    --cut;
  std::string out = "\"";
  for (std::size_t i = 0; i < cut; ++i) {
    auto c = static_cast<unsigned char>(clean[i]);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (cut < clean.size()) out += "...";
  return out + "\"";
}

}  // namespace orvanta::update
