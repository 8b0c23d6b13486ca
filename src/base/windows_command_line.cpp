#include "base/windows_command_line.h"

namespace orvanta {

std::string quote_windows_argument(std::string_view argument, bool always_quote) {
  if (!always_quote && !argument.empty() &&
      argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  // Backslashes are literal except in front of a quote, where each pair stands for one. So a
  // run of them is doubled before an embedded quote (which gets one more to escape it) and
  // before the closing quote, and left alone everywhere else.
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      quoted.append(2 * backslashes + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, '\\');
  quoted.push_back('"');
  return quoted;
}

}  // namespace orvanta
