/*
 * Cuts three newline-ended lines off the front and keeps the rest as the message; the views point
 * into the caller's text, which must outlive the result.
 */
#include "shells/linux/stamped_message.h"

#include <charconv>

namespace orvanta::linux_shell {

StampedMessage parse_stamped_message(std::string_view text) {
  std::string_view lines[3];
  for (auto& line : lines) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return {};
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  StampedMessage stamped;
  std::uint64_t id = 0;
  const auto [ptr, ec] = std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), id);
  // The whole line must be a number: "12x" or an overflowing value leaves page_id empty.
  if (ec == std::errc() && ptr == lines[0].data() + lines[0].size() && !lines[0].empty()) {
    stamped.page_id = id;
  }
  stamped.main_frame = lines[1] == "1";
  stamped.url = lines[2];
  stamped.message = text;
  return stamped;
}

}  // namespace orvanta::linux_shell
