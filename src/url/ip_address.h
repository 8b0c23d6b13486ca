// IPv4 in all its numeric forms and IPv6 with its compressed serialisation. Internal to
// the URL library's host parser.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::url::detail {

// True when the last label of `domain` is a number, which makes the host an IPv4 address.
bool ends_in_number(std::string_view domain);
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
void serialize_ipv4(std::uint32_t address, std::string& out);

using Ipv6 = std::array<std::uint16_t, 8>;
// `input` is the text between the brackets.
std::optional<Ipv6> parse_ipv6(std::string_view input);
void serialize_ipv6(const Ipv6& address, std::string& out);  // writes the brackets too

}  // namespace orvanta::url::detail
