// A hand-over as it travels over a local stream socket: a 12-byte header (kind, data length,
// activation-token length; little-endian 32-bit each), the hand-over data exactly as the
// Windows copy-data message carries it, then the desktop's activation token. The token is the
// second start's startup/activation id, which lets the running instance bring its window
// forward on desktops that refuse focus to a window nobody asked for; it rides beside the data
// so the data keep the one byte format of every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

inline constexpr std::size_t frame_header_bytes = 12;
// Larger messages are refused from their header alone, before the rest is read.
inline constexpr std::size_t max_frame_data_bytes = 1 << 20;
inline constexpr std::size_t max_activation_token_bytes = 4096;

struct HandoverFrame {
  std::uint32_t kind = 0;
  std::string data;
  std::string activation_token;  // empty when the start had none
};

std::string encode_frame(const HandoverFrame& frame);

enum class FrameStatus { incomplete, complete, refused };

struct FrameRead {
  FrameStatus status = FrameStatus::incomplete;
  HandoverFrame frame;  // filled when complete
};

// Reads the bytes received so far: incomplete until the whole frame is there; refused for a
// header announcing more than the limits, or for bytes beyond the announced end.
FrameRead read_frame(std::string_view received);

}  // namespace orvanta
