// The public-suffix rules as a compiled table, and the matcher over it. The Windows build
// answers is_icann_public_suffix() with these; the Linux build asks libpsl, and the unit tests
// hold the two to the same answers.
#pragma once

#include <span>
#include <string_view>

namespace orvanta {

// Every span is sorted.
struct SuffixRules {
  std::span<const std::string_view> exact;      // "co.uk" for the rule "co.uk"
  std::span<const std::string_view> wildcard;   // "ck" for the rule "*.ck"
  std::span<const std::string_view> exception;  // "www.ck" for the rule "!www.ck"
};

// The ICANN section of the list the build found (generated at build time).
const SuffixRules& icann_suffix_rules();

// is_icann_public_suffix()'s rule over `rules`.
bool is_public_suffix(const SuffixRules& rules, std::string_view name);

// A host name in the only form the list is matched in: labels of lower-case ASCII letters,
// digits and hyphens, separated by single dots, none empty.
bool is_plain_host_name(std::string_view name);

}  // namespace orvanta
