// The page side of the command bridge talks to the window in plain strings: a request is the
// call's number, a line feed and the command's JSON ({"cmd": ..., "args": ...}); the answer is
// a JSON object with that number and either the result or the refusal. The number only pairs
// an answer with its call in the page; who is calling is never taken from the message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/app_events.h"

namespace orvanta::windows_shell {

struct PageRequest {
  std::uint64_t id = 0;
  std::string_view command;  // the JSON after the first line feed
};

// Nothing when the text does not start with a call number (at most 15 digits) and a line feed:
// such a message has nobody to answer.
std::optional<PageRequest> parse_page_request(std::string_view text);

// {"id":N,"ok":true,"value":"<result JSON>"} or {"id":N,"ok":false,"error":"<refusal>"}.
std::string page_reply(std::uint64_t id, const PageAnswer& answer);

}  // namespace orvanta::windows_shell
