// The message a second start sends to the running instance: its working folder and arguments.
// Byte format: the folder, then for each argument (program path first) a NUL and the argument,
// UTF-8, no trailing NUL. The kind tag travels beside the bytes (WM_COPYDATA's dwData on
// Windows, a small header on Linux).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/single_instance.h"

namespace orvanta {

inline constexpr std::uint32_t handover_kind = 1543;
// An older form: data cut at the first NUL, pieces separated by '|'. Accepted, never sent.
inline constexpr std::uint32_t handover_kind_legacy = 1542;

std::string encode_handover(const Handover& handover);
// Nothing for an unknown kind. Invalid UTF-8 becomes U+FFFD; empty arguments are kept.
std::optional<Handover> decode_handover(std::uint32_t kind, std::string_view data);

}  // namespace orvanta
