// Deep links: recognising a URL of our scheme among a start's arguments, and telling the
// sign-in callbacks among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view sign_in_callback_host = "auth";

// A deep link is exactly one argument after the program path that parses as an absolute URL
// of one of `schemes` (compared after parsing, so letter case does not matter).
std::optional<url::Url> find_deep_link(const std::vector<std::string>& args,
                                       const std::vector<std::string>& schemes);

// True for a URL of our scheme whose host is exactly "auth".
bool is_sign_in_callback(const url::Url& link);

}  // namespace orvanta
