/*
 * Packs a hand-over into a length-prefixed frame and reads it back. The reader keeps no state
 * between calls, so each call must be given everything received so far, from the first header byte
 * on.
 */
#include "instance/handover_frame.h"

namespace orvanta {
namespace {

// Shifting fixes the byte order whatever the machine's own: 1543 (0x607) goes out as 07 06 00 00.
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
  // higher bytes.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

}  // namespace

std::string encode_frame(const HandoverFrame& frame) {
  std::string out;
  put_u32(out, frame.kind);
  put_u32(out, static_cast<std::uint32_t>(frame.data.size()));
  put_u32(out, static_cast<std::uint32_t>(frame.activation_token.size()));
  return out + frame.data + frame.activation_token;
}

FrameRead read_frame(std::string_view received) {
  if (received.size() < frame_header_bytes) return {};
  const std::size_t data_bytes = get_u32(received, 4);
  const std::size_t token_bytes = get_u32(received, 8);
  // Checked before waiting for the body, so a caller never gathers bytes for an oversized frame;
  // the total below is at most 12 + 1048576 + 4096 = 1052684.
  if (data_bytes > max_frame_data_bytes || token_bytes > max_activation_token_bytes) {
    return {FrameStatus::refused, {}};
  }
  const std::size_t total = frame_header_bytes + data_bytes + token_bytes;
  if (received.size() < total) return {};
  if (received.size() > total) return {FrameStatus::refused, {}};
  return {FrameStatus::complete,
          {get_u32(received, 0), std::string(received.substr(frame_header_bytes, data_bytes)),
           std::string(received.substr(frame_header_bytes + data_bytes, token_bytes))}};
}

}  // namespace orvanta
