#include "shells/windows/page_message.h"

#include <nlohmann/json.hpp>

namespace orvanta::windows_shell {

std::optional<PageRequest> parse_page_request(std::string_view text) {
  const auto line_end = text.find('\n');
  // Up to 15 digits: every such number is exact both as a JavaScript number and here.
  if (line_end == std::string_view::npos || line_end == 0 || line_end > 15) return std::nullopt;
  std::uint64_t id = 0;
  for (char digit : text.substr(0, line_end)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  return PageRequest{id, text.substr(line_end + 1)};
}

std::string page_reply(std::uint64_t id, const PageAnswer& answer) {
  nlohmann::json reply{{"id", id}, {"ok", answer.ok}};
  reply[answer.ok ? "value" : "error"] = answer.payload;
  // A result is the core's own JSON and a refusal its own text; should either ever hold broken
  // UTF-8, the page still gets an answer, with U+FFFD in its place.
  return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvanta::windows_shell
