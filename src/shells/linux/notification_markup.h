// Notification servers that announce "body-markup" read the body as a small XML subset, so
// text from a page must have its markup characters escaped to show as it was sent.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::linux_shell {

inline std::string escape_body_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace orvanta::linux_shell
