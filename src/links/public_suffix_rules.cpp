/*
 * Decides whether a whole name is a public suffix by looking it up in three sorted tables, after
 * refusing names not in the plain form.
 */
#include "links/public_suffix_rules.h"

#include <algorithm>

namespace orvanta {
namespace {

bool listed(std::span<const std::string_view> names, std::string_view name) {
  // Binary search relies on the order of the table; in an unsorted one, names would be missed
  // without any error.
  return std::ranges::binary_search(names, name);
}

}  // namespace

bool is_plain_host_name(std::string_view name) {
  bool label_start = true;
  for (char c : name) {
    if (c == '.') {
      if (label_start) return false;
      label_start = true;
      continue;
    }
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    label_start = false;
  }
  return !label_start;  // not empty, and no trailing dot
}

bool is_public_suffix(const SuffixRules& rules, std::string_view name) {
  if (!is_plain_host_name(name)) return false;
  if (listed(rules.exception, name)) return false;
  if (listed(rules.exact, name) || listed(rules.wildcard, name)) return true;
  const auto dot = name.find('.');
  // A wildcard stands for exactly one label, so only the first is cut off: "a.b.ck" looks up
  // "b.ck", not "ck".
  return dot != std::string_view::npos && listed(rules.wildcard, name.substr(dot + 1));
}

}  // namespace orvanta
