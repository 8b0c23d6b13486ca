// application/x-www-form-urlencoded: the query format of HTML forms, used by the sign-in
// exchange and the link rules to read and write single parameters.
#include <algorithm>

#include "url/percent_encoding.h"
#include "url/url.h"

namespace orvanta::url {
namespace {

std::string decode_form_text(std::string_view text) {
  std::string plus_as_space(text);
  std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
  return detail::utf8_replace_invalid(detail::percent_decode(plus_as_space));
}

// Calls `on_pair(name, value)` with the raw (still encoded) text of each non-empty sequence;
// stops early when it returns true.
template <typename OnPair>
void for_each_raw_pair(std::string_view query, OnPair on_pair) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view sequence = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (sequence.empty()) continue;
    const auto eq = sequence.find('=');
    const std::string_view name = sequence.substr(0, eq);
    const std::string_view value =
        eq == std::string_view::npos ? std::string_view() : sequence.substr(eq + 1);
    if (on_pair(name, value)) return;
  }
}

}  // namespace

FormPairs parse_form(std::string_view query) {
  FormPairs pairs;
  for_each_raw_pair(query, [&pairs](std::string_view name, std::string_view value) {
    pairs.emplace_back(decode_form_text(name), decode_form_text(value));
    return false;
  });
  return pairs;
}

std::optional<std::string> form_get(std::string_view query, std::string_view key) {
  std::optional<std::string> found;
  for_each_raw_pair(query, [&](std::string_view name, std::string_view value) {
    if (decode_form_text(name) != key) return false;
    found = decode_form_text(value);
    return true;
  });
  return found;
}

std::string serialize_form(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    detail::append_encoded(out, name, detail::EncodeSet::form, true);
    out += '=';
    detail::append_encoded(out, value, detail::EncodeSet::form, true);
  }
  return out;
}

}  // namespace orvanta::url
