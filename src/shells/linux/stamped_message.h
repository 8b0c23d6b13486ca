// The format of page commands and link reports: page id, main-frame flag (1 or 0) and document address on the
// first three lines, then the command's JSON. Anything malformed leaves the caller unknown,
// which grants nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta::linux_shell {

struct StampedMessage {
  std::optional<std::uint64_t> page_id;
  bool main_frame = false;
  std::string_view url;
  std::string_view message;
};

StampedMessage parse_stamped_message(std::string_view text);

}  // namespace orvanta::linux_shell
