// Semantic Versioning 2.0.0 versions: strict parsing, precedence, and the canonical text.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::update {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers without the '-', or empty
  std::string build;  // dot-separated identifiers without the '+', or empty

  // Strict grammar: no leading zeros in numbers or numeric pre-release identifiers, no empty
  // identifiers, nothing around the version. Numbers that overflow 64 bits are refused.
  static std::optional<Version> parse(std::string_view text);
  // As parse, after dropping any leading 'v' characters ("v1.4.0", "vv2.0.0").
  static std::optional<Version> parse_tagged(std::string_view text);

  std::string to_string() const;  // "1.4.0-beta.1+build.5"
};

// Precedence as the standard orders it, then build metadata as a last tie-break (identifier
// by identifier; a version without build metadata sorts below the same one with it), so that
// two versions compare equal only when their texts are equal.
std::strong_ordering compare(const Version& a, const Version& b);

inline bool operator==(const Version& a, const Version& b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(const Version& a, const Version& b) {
  return compare(a, b);
}

}  // namespace orvanta::update
