/*
 * Parses, prints and orders versions. Parsing takes the text apart from its end: build metadata
 * after the first plus, then the pre-release after the first dash, then three numbers around two
 * dots. Comparison goes through the numbers, the pre-release and the build in that order, and both
 * dotted lists share one identifier comparison.
 */
#include "update/semver.h"

#include <algorithm>

namespace orvanta::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
// Also true for an empty text, so parse_number and valid_identifiers test for that separately.
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: after 1844674407370955161 a 5 still
    // fits 64 bits and a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]. Pre-release numbers may not have
// leading zeros; build metadata may.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_ident_char)) return false;
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0')
      return false;
    if (dot == std::string_view::npos) return true;
    // After a trailing dot, start equals the text's size; the next round then gets an empty
    // identifier and refuses it.
    start = dot + 1;
  }
}

// Numeric identifiers by value (any length: compared by digits without leading zeros, then by
// length so that "01" and "1" still differ), numeric below alphanumeric, others by ASCII.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  bool a_num = all_digits(a), b_num = all_digits(b);
  if (a_num && b_num) {
    auto trim = [](std::string_view s) {
      std::size_t nz = s.find_first_not_of('0');
      return nz == std::string_view::npos ? std::string_view{} : s.substr(nz);
    };
    std::string_view ta = trim(a), tb = trim(b);
    // Without leading zeros the longer number is the larger, so 10 beats 9 with no conversion that
    // could overflow.
    if (auto c = ta.size() <=> tb.size(); c != 0) return c;
    if (auto c = ta.compare(tb) <=> 0; c != 0) return c;
    return a.size() <=> b.size();
  }
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier_lists(std::string_view a, std::string_view b) {
  std::size_t ia = 0, ib = 0;
  while (true) {
    // A position passes the size only after the last identifier. For "alpha" against "alpha.1"
    // both positions become 6 after the first round; only the first list has ended, and false <=>
    // true gives less.
    bool a_end = ia > a.size(), b_end = ib > b.size();
    if (a_end || b_end) return b_end <=> a_end;  // the shorter list is lower
    std::size_t da = std::min(a.find('.', ia), a.size());
    std::size_t db = std::min(b.find('.', ib), b.size());
    if (auto c = compare_identifier(a.substr(ia, da - ia), b.substr(ib, db - ib)); c != 0) return c;
    ia = da + 1;
    ib = db + 1;
  }
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
  Version v;
  // The plus is looked for before the dash because build metadata may contain dashes: in
  // "1.0.0+a-b" there is no pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, false)) return std::nullopt;
    v.build = build;
    text = text.substr(0, plus);
  }
  // Only the first dash splits, so "1.0.0-x-y" has the pre-release "x-y".
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return std::nullopt;
    v.pre = pre;
    text = text.substr(0, dash);
  }
  std::size_t dot1 = text.find('.');
  if (dot1 == std::string_view::npos) return std::nullopt;
  std::size_t dot2 = text.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return std::nullopt;
  auto major = parse_number(text.substr(0, dot1));
  auto minor = parse_number(text.substr(dot1 + 1, dot2 - dot1 - 1));
  auto patch = parse_number(text.substr(dot2 + 1));
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::optional<Version> Version::parse_tagged(std::string_view text) {
  std::size_t first = text.find_first_not_of('v');
  // A text of nothing but 'v' becomes empty and fails in parse for want of a dot.
  return parse(first == std::string_view::npos ? std::string_view{} : text.substr(first));
}

// As parse refuses leading zeros, a parsed version prints as exactly the text parse was given.
std::string Version::to_string() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  if (!pre.empty()) out += '-' + pre;
  if (!build.empty()) out += '+' + build;
  return out;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release sorts below the release it leads to.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (!a.pre.empty()) {
    if (auto c = compare_identifier_lists(a.pre, b.pre); c != 0) return c;
  }
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  // Two empty builds are compared as one empty identifier each and come out equal.
  return compare_identifier_lists(a.build, b.build);
}

}  // namespace orvanta::update
