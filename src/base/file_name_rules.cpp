#include "base/file_name_rules.h"

#include <array>
#include <string>

#include "base/text.h"

namespace orvanta {

bool is_forbidden_in_file_name(char32_t c) {
  switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
      return true;
    default:
      return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
  }
}

bool is_windows_device_name(std::string_view name) {
  // The system trims the spaces before the extension when it looks for a device name.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper;
  for (char c : base) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (auto device : plain) {
    if (upper == device) return true;
  }
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

bool is_plain_windows_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || windows_drops_at_end(name.back())) {
    return false;
  }
  for (std::size_t i = 0; i < name.size();) {
    // Text that is not UTF-8 names nothing Windows could open.
    const auto c = decode_utf8(name, i, IllFormed::reject);
    if (!c || is_forbidden_in_file_name(c->code_point)) return false;
    i += c->length;
  }
  return !is_windows_device_name(name);
}

}  // namespace orvanta
