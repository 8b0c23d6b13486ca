#include "url/host.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "url/idna.h"
#include "url/percent_encoding.h"

namespace orvanta::url::detail {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Values are clamped just above 2^32: anything that large fails the range checks anyway, and
// clamping keeps a thousand-digit label from overflowing.
constexpr std::uint64_t ipv4_number_clamp = (std::uint64_t{1} << 33);

std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] | 0x20) == 'x') {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (radix == 16 && is_ascii_hex(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > ipv4_number_clamp) value = ipv4_number_clamp;
  }
  return value;
}

// A domain whose last label is a number (decimal, or anything the IPv4 number parser
// accepts) must be an IPv4 address; "example.0x1" is not a domain we could look up.
bool ends_in_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const auto dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find('.', start);
    const auto part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (count == numbers.size()) return std::nullopt;  // more than four parts
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

using Ipv6 = std::array<std::uint16_t, 8>;

std::optional<Ipv6> parse_ipv6(std::string_view input) {
  Ipv6 address{};
  std::size_t piece = 0;
  int compress = -1;
  std::size_t p = 0;
  const auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&input](std::size_t i) { return i >= input.size(); };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = static_cast<int>(++piece);
  }
  while (!at_end(p)) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = static_cast<int>(++piece);
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end(p) && is_ascii_hex(at(p))) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.' && !at_end(p)) {
      // An IPv4 address in the last two pieces, as in "::ffff:192.0.2.1".
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!at_end(p)) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at_end(p) || !is_ascii_digit(at(p))) return std::nullopt;
        while (!at_end(p) && is_ascii_digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':' && !at_end(p)) {
      ++p;
      if (at_end(p)) return std::nullopt;
    } else if (!at_end(p)) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress != -1) {
    std::size_t swaps = piece - static_cast<std::size_t>(compress);
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[static_cast<std::size_t>(compress) + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void serialize_ipv6(const Ipv6& address, std::string& out) {
  // Compress the first longest run of two or more zero pieces.
  int compress = -1;
  int best = 1;
  for (int i = 0; i < 8;) {
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  constexpr char hex_lower[] = "0123456789abcdef";
  out += '[';
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      out += i == 0 ? "::" : ":";
      i += best - 1;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (v >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out += hex_lower[digit];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
}

bool parse_opaque_host(std::string_view input, std::string& out) {
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return false;
  }
  append_encoded(out, input, EncodeSet::c0_control);
  return true;
}

// A label beginning "xn--" must be checked as Punycode, so it cannot take the ASCII fast path.
bool has_punycode_label(std::string_view domain) {
  std::size_t start = 0;
  while (start <= domain.size()) {
    if (domain.size() - start >= 4 && (domain[start] | 0x20) == 'x' &&
        (domain[start + 1] | 0x20) == 'n' && domain[start + 2] == '-' && domain[start + 3] == '-') {
      return true;
    }
    const auto dot = domain.find('.', start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return false;
}

// UTS #46 treats these four as label separators: '.', U+3002, U+FF0E and U+FF61.
std::size_t separator_length(std::string_view s, std::size_t i) {
  if (s[i] == '.') return 1;
  const std::string_view rest = s.substr(i);
  if (rest.starts_with("\xE3\x80\x82") || rest.starts_with("\xEF\xBC\x8E") ||
      rest.starts_with("\xEF\xBD\xA1")) {
    return 3;
  }
  return 0;
}

bool starts_with_punycode_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// Converts label by label. The URL standard runs UTS #46 without the hyphen and DNS-length
// checks, which IDNA libraries apply to every label they see; handing them only the labels
// that need Unicode processing keeps "a-.example" and long ASCII labels working.
bool labels_to_ascii(std::string_view domain, std::string& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= domain.size();) {
    const std::size_t separator = i < domain.size() ? separator_length(domain, i) : 1;
    if (separator == 0) {
      ++i;
      continue;
    }
    const std::string_view label = domain.substr(start, i - start);
    bool ascii = true;
    for (char c : label) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii && !starts_with_punycode_prefix(label)) {
      for (char c : label) out += ascii_lower(c);
    } else {
      const auto converted = domain_to_ascii(label);
      if (!converted) return false;
      out += *converted;
    }
    if (i < domain.size()) out += '.';
    i += separator;
    start = i;
  }
  return true;
}

constexpr std::array<bool, 256> make_forbidden_domain_table() {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c <= 0x1F || c == '%' || c == 0x7F || c == ' ' || c == '#' || c == '/' ||
               c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' ||
               c == '\\' || c == ']' || c == '^' || c == '|';
  }
  return table;
}
constexpr std::array<bool, 256> forbidden_domain = make_forbidden_domain_table();

bool parse_domain(std::string_view input, std::string& out) {
  std::string decoded_storage;
  std::string_view domain = input;
  if (std::memchr(input.data(), '%', input.size()) != nullptr) {
    decoded_storage = percent_decode(input);
    domain = decoded_storage;
  }
  const std::size_t start = out.size();

  // For ASCII input without Punycode labels, UTS #46 (without the STD3 and DNS-length
  // checks) only lower-cases; skipping the IDNA library keeps common hosts cheap. One pass
  // lower-cases and watches for anything that needs the slow path or must fail.
  bool non_ascii = false;
  bool forbidden = false;
  out.resize(start + domain.size());
  char* write = out.data() + start;
  for (char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    non_ascii |= byte >= 0x80;
    forbidden |= forbidden_domain[byte];
    *write++ = ascii_lower(c);
  }
  if (non_ascii || (domain.find("--") != std::string_view::npos && has_punycode_label(domain))) {
    out.resize(start);
    // Ill-formed UTF-8 would decode to U+FFFD, which UTS #46 disallows.
    if (!is_valid_utf8(domain)) return false;
    if (!labels_to_ascii(domain, out)) return false;
    forbidden = false;
    for (std::size_t i = start; i < out.size(); ++i) {
      forbidden |= forbidden_domain[static_cast<unsigned char>(out[i])];
    }
  }
  if (forbidden || out.size() == start) return false;

  const std::string_view result(out.data() + start, out.size() - start);
  if (ends_in_number(result)) {
    const auto address = parse_ipv4(result);
    if (!address) return false;
    out.resize(start);
    serialize_ipv4(*address, out);
  }
  return true;
}

}  // namespace

bool parse_host(std::string_view input, bool is_opaque, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return false;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return false;
    serialize_ipv6(*address, out);
    return true;
  }
  if (is_opaque) return parse_opaque_host(input, out);
  return parse_domain(input, out);
}

}  // namespace orvanta::url::detail
