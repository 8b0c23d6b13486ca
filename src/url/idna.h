// Domain to ASCII (UTS #46, non-transitional, as the URL standard asks). Backed by libidn2 on
// Linux and by the system's IdnToAscii on Windows; the parser only sees this function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvanta::url {

// `domain` is already percent-decoded UTF-8. Empty optional on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

}  // namespace orvanta::url
