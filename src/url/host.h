// Host parsing and serialisation: domains (through domain_to_ascii), IPv4 in all its numeric
// forms, IPv6, and the opaque hosts of non-special schemes. Internal to the URL library.
#pragma once

#include <string>
#include <string_view>

namespace orvanta::url::detail {

// Parses `input` (the raw host text of an address) and appends its serialisation to `out`.
// `is_opaque` is true for non-special schemes. Returns false on failure; `out` may then hold
// a partial write, which the caller discards.
bool parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace orvanta::url::detail
