// Recognising a URL of our scheme among a start's arguments, and dispatching it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/names.h"
#include "url/url.h"

namespace orvanta {

inline constexpr std::string_view deep_link_scheme = names::deep_link_scheme;

// A deep link is exactly one argument after the program path that parses as an absolute URL
// of our scheme (compared after parsing, so letter case does not matter).
std::optional<url::Url> find_deep_link(const std::vector<std::string>& args);

// The sign-in callbacks in a URL notification payload (a JSON array of absolute URLs): those of
// our scheme whose host is exactly "auth". A malformed payload yields nothing at all.
std::vector<url::Url> sign_in_callbacks(std::string_view payload);

}  // namespace orvanta
