// Public suffixes: the names under which anyone may register a domain of their own (com,
// co.uk, and so on), from the ICANN section of the Public Suffix List.
#pragma once

#include <string_view>

namespace orvanta {

// True when `name` as a whole is a public suffix of the list's ICANN section. `name` is a host
// name as the URL parser writes it: lower case, internationalised labels in punycode. Only
// listed rules count: a top-level name the list does not know is no public suffix (the list's
// implicit "*" rule is off), and neither is anything with an empty label (a trailing dot
// included). A wildcard rule "*.x" makes "x" itself a public suffix as well as "<label>.x".
// The private section (github.io, blogspot.com, ...) is left out on purpose: names there are
// sites someone registered, not registries.
bool is_icann_public_suffix(std::string_view name);

}  // namespace orvanta
