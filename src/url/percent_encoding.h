// Percent-encode sets, percent-decoding and the UTF-8 decoding rules the URL parser needs.
// Internal to the URL library: the parser, the host parser and the form reader share them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::url::detail {

// Each set contains the one before it, except special_query which extends query only.
enum class EncodeSet : std::uint8_t {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
  component,
  form,
};

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, EncodeSet set) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= 1u << static_cast<int>(set);
  };
  for (int c = 0; c < 256; ++c) {
    // Every set contains the C0 controls and everything above '~'.
    if (c < 0x20 || c > 0x7E) table[c] = 0xFF;
  }
  constexpr std::string_view fragment = " \"<>`";
  constexpr std::string_view query = " \"#<>";
  constexpr std::string_view path_extra = "?^`{}";
  constexpr std::string_view userinfo_extra = "/:;=@[\\]^|";
  constexpr std::string_view component_extra = "$%&+,";
  constexpr std::string_view form_extra = "!'()~";
  add(fragment, EncodeSet::fragment);
  for (auto set : {EncodeSet::query, EncodeSet::special_query, EncodeSet::path, EncodeSet::userinfo,
                   EncodeSet::component, EncodeSet::form}) {
    add(query, set);
  }
  add("'", EncodeSet::special_query);
  for (auto set : {EncodeSet::path, EncodeSet::userinfo, EncodeSet::component, EncodeSet::form}) {
    add(path_extra, set);
  }
  for (auto set : {EncodeSet::userinfo, EncodeSet::component, EncodeSet::form}) {
    add(userinfo_extra, set);
  }
  for (auto set : {EncodeSet::component, EncodeSet::form}) add(component_extra, set);
  add(form_extra, EncodeSet::form);
  return table;
}

inline constexpr std::array<std::uint8_t, 256> encode_table = make_encode_table();

inline bool in_encode_set(unsigned char c, EncodeSet set) {
  return (encode_table[c] >> static_cast<int>(set)) & 1u;
}

// Flags for the fused scans that copy a component and find where it ends in one pass: a
// byte may need encoding, and it may end the component.
inline constexpr std::uint8_t scan_encode = 1;
inline constexpr std::uint8_t scan_stop = 2;
using ScanTable = std::array<std::uint8_t, 256>;

constexpr ScanTable make_scan_table(EncodeSet set, std::string_view stops) {
  ScanTable table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = ((encode_table[c] >> static_cast<int>(set)) & 1u) ? scan_encode : 0;
  }
  for (char c : stops) table[static_cast<unsigned char>(c)] |= scan_stop;
  return table;
}

// The length of the UTF-8 sequence at the start of `bytes` and whether it is well formed.
// An ill-formed sequence reports the length of its maximal subpart, which the decoder turns
// into one U+FFFD, so we replace invalid input exactly the way a browser's decoder does.
struct Utf8Step {
  std::size_t length;
  bool valid;
};
Utf8Step utf8_step(std::string_view bytes);

// Appends `input` percent-encoded with `set`. Invalid UTF-8 is written as encoded U+FFFD.
// With `space_as_plus` (form serialising) a space becomes '+'.
void append_encoded(std::string& out, std::string_view input, EncodeSet set,
                    bool space_as_plus = false);

// Appends `input` encoded as `table` says until the first byte the table marks as a stop;
// returns that byte's index, or input.size(). Stops are ASCII, so a UTF-8 sequence never
// hides one.
std::size_t append_encoded_until(std::string& out, std::string_view input, const ScanTable& table,
                                 bool space_as_plus = false);

// Percent-decoding of bytes: "%XX" becomes one byte, any other '%' stays as it is.
std::string percent_decode(std::string_view input);

// Replaces ill-formed UTF-8 with U+FFFD, as "UTF-8 decode without BOM" does.
std::string utf8_replace_invalid(std::string_view input);
bool is_valid_utf8(std::string_view input);

inline bool is_ascii_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_hex(char c) {
  return is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}
inline int hex_value(char c) { return is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

}  // namespace orvanta::url::detail
