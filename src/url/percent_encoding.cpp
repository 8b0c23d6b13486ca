/*
 * Percent-encodes text as a table directs, decodes it, and checks or repairs UTF-8.
 * append_encoded_until() is the core: it copies plain runs whole, encodes marked bytes and asks
 * utf8_step() how far a non-ASCII sequence reaches; append_encoded() is the same scan with tables
 * that have no stops. The UTF-8 check and repair functions step through their input with
 * utf8_step() too, so they agree with the encoder on what is ill-formed.
 */
#include "url/percent_encoding.h"

namespace orvanta::url::detail {
namespace {

constexpr char hex_upper[] = "0123456789ABCDEF";
constexpr std::string_view encoded_replacement = "%EF%BF%BD";
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

void append_byte_encoded(std::string& out, unsigned char c) {
  const char triple[3] = {'%', hex_upper[c >> 4], hex_upper[c & 0x0F]};
  out.append(triple, 3);
}

}  // namespace

Utf8Step utf8_step(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The first byte is read without a length check, so callers must not pass an empty view.
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;  // overlong
    if (lead == 0xED) upper = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;  // overlong
    if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
  } else {
    return {1, false};
  }
  std::size_t i = 1;
  for (; i <= needed; ++i) {
    if (i >= bytes.size()) return {i, false};
    const unsigned char c = byte(i);
    // The offending byte is left out of the length and read again as a new lead: E2 82 41 gives
    // {2, false}, and 41 then stands as 'A'.
    if (c < lower || c > upper) return {i, false};
    // Only the second byte can have a narrowed range; later ones take the full 80 to BF.
    lower = 0x80;
    upper = 0xBF;
  }
  return {i, true};
}

std::size_t append_encoded_until(std::string& out, std::string_view input, const ScanTable& table,
                                 bool space_as_plus) {
  std::size_t i = 0;
  while (i < input.size()) {
    // Copy the longest run that needs nothing done in one go; most input is such a run.
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    std::size_t run = i;
    // Four lookups per test: fewer branches on the long plain runs of paths and queries.
    while (run + 4 <= input.size() && (table[bytes[run]] | table[bytes[run + 1]] |
                                       table[bytes[run + 2]] | table[bytes[run + 3]]) == 0) {
      run += 4;
    }
    while (run < input.size() && table[bytes[run]] == 0) ++run;
    out.append(input.data() + i, run - i);
    i = run;
    if (i == input.size()) break;
    const auto c = static_cast<unsigned char>(input[i]);
    // The stop test comes before encoding because a byte can carry both flags, as '?' does in the
    // path tables. It is not written, and the caller finds it at the returned index.
    if (table[c] & scan_stop) return i;
    if (c < 0x80) {
      if (space_as_plus && c == ' ') {
        out += '+';
      } else {
        append_byte_encoded(out, c);
      }
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(input.substr(i));
    if (step.valid) {
      for (std::size_t k = 0; k < step.length; ++k) {
        append_byte_encoded(out, static_cast<unsigned char>(input[i + k]));
      }
    } else {
      out += encoded_replacement;
    }
    // The length is at least 1 even for ill-formed input, so the loop moves on.
    i += step.length;
  }
  return input.size();
}

namespace {

constexpr std::array<ScanTable, 8> make_plain_scan_tables() {
  std::array<ScanTable, 8> tables{};
  // The 8 must match the number of EncodeSet values, since append_encoded() uses the set as the
  // index.
  for (int set = 0; set < 8; ++set) tables[set] = make_scan_table(static_cast<EncodeSet>(set), "");
  return tables;
}
constexpr std::array<ScanTable, 8> plain_scan_tables = make_plain_scan_tables();

}  // namespace

void append_encoded(std::string& out, std::string_view input, EncodeSet set, bool space_as_plus) {
  // Every set contains the space, so the '+' of form serialising is decided per byte.
  append_encoded_until(out, input, plain_scan_tables[static_cast<int>(set)], space_as_plus);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex(input[i + 1]) &&
        is_ascii_hex(input[i + 2])) {
      // Decoding is a single pass: "%4a" gives 4 * 16 + 10 = 74, which is 'J', and "%2541" gives
      // "%41", which is not decoded again.
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view input) {
  for (std::size_t i = 0; i < input.size();) {
    if (static_cast<unsigned char>(input[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = utf8_step(input.substr(i));
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string utf8_replace_invalid(std::string_view input) {
  if (is_valid_utf8(input)) return std::string(input);
  std::string out;
  // A replacement takes three bytes and may stand for just one, so the result can outgrow this
  // reserve; the string then reallocates.
  out.reserve(input.size() + 8);
  for (std::size_t i = 0; i < input.size();) {
    const Utf8Step step = utf8_step(input.substr(i));
    if (step.valid) {
      out.append(input.data() + i, step.length);
    } else {
      out += replacement_character;
    }
    i += step.length;
  }
  return out;
}

}  // namespace orvanta::url::detail
