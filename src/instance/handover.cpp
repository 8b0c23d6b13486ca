/*
 * Packs a hand-over into one byte string and splits it again, the working folder being the first
 * piece and the arguments following in order.
 */
#include "instance/handover.h"

#include "base/text.h"

#include <cstdint>

namespace orvanta {

std::string encode_handover(const Handover& handover) {
  std::string out = to_valid_utf8(handover.working_dir);
  for (const auto& arg : handover.args) {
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
    // The older form ends at the first NUL; when there is none, find() gives npos and substr()
    // keeps everything.
    data = data.substr(0, data.find('\0'));
  } else {
    return std::nullopt;
  }
  const std::string text = to_valid_utf8(data);
  Handover result;
  std::size_t start = 0;
  bool first = true;
  // There is one piece more than there are separators: "/a|p|" in the older form gives the folder
  // "/a", then the arguments "p" and "". Empty data gives an empty folder and no arguments.
  while (true) {
    const std::size_t end = text.find(separator, start);
    std::string piece =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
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

}  // namespace orvanta
