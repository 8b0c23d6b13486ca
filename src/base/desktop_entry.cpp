#include "base/desktop_entry.h"

#include <algorithm>

#include "base/text.h"

namespace orvanta {

std::string exec_argument(std::string_view argument) {
  constexpr std::string_view reserved = " \t\n\r\"'\\><~|&;$*?#()`=%";
  std::string quoted;
  if (argument.find_first_of(reserved) == std::string_view::npos && !argument.empty()) {
    quoted = argument;
  } else {
    quoted.push_back('"');
    for (char c : argument) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    quoted.push_back('"');
  }
  // The value is then a string of the file: its own escapes for backslash and the line breaks
  // (a raw newline would end the line), and '%' doubled so it is no field code.
  std::string escaped;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '%':
        escaped += "%%";
        break;
      default:
        escaped.push_back(c);
    }
  }
  return escaped;
}

bool fits_desktop_entry(std::string_view text) {
  if (!is_valid_utf8(text)) return false;
  return std::ranges::none_of(text, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\n' && c != '\t' && c != '\r') || u == 0x7F;
  });
}

}  // namespace orvanta
