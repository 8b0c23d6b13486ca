#include "url/host.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "url/idna.h"
#include "url/ip_address.h"
#include "url/percent_encoding.h"

namespace orvanta::url::detail {
namespace {

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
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

constexpr std::uint8_t domain_forbidden = 1;
constexpr std::uint8_t domain_non_ascii = 2;
constexpr std::array<std::uint8_t, 256> make_domain_table() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool forbidden = c <= 0x1F || c == '%' || c == 0x7F || c == ' ' || c == '#' || c == '/' ||
                           c == ':' || c == '<' || c == '>' || c == '?' || c == '@' || c == '[' ||
                           c == '\\' || c == ']' || c == '^' || c == '|';
    table[c] = (forbidden ? domain_forbidden : 0) | (c >= 0x80 ? domain_non_ascii : 0);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> domain_bytes = make_domain_table();

constexpr std::array<char, 256> make_lower_table() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  }
  return table;
}
constexpr std::array<char, 256> lower = make_lower_table();

// Converting a label through the IDNA library costs tens of microseconds, and the same few
// hosts (the dashboard's above all) come back on every navigation, so each thread keeps its
// last results. Long labels are not kept; a miss only costs the conversion itself.
class IdnaMemo {
 public:
  const std::optional<std::string>* find(std::string_view label) const {
    for (const auto& entry : entries_) {
      if (entry.used && entry.label == label) return &entry.ascii;
    }
    return nullptr;
  }
  void store(std::string_view label, const std::optional<std::string>& ascii) {
    if (label.size() > max_label) return;
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % entries_.size();
    entry.used = true;
    entry.label.assign(label);
    entry.ascii = ascii;
  }

 private:
  static constexpr std::size_t max_label = 255;
  struct Entry {
    bool used = false;
    std::string label;
    std::optional<std::string> ascii;
  };
  std::array<Entry, 16> entries_;
  std::size_t next_ = 0;
};

std::optional<std::string> label_to_ascii(std::string_view label) {
  thread_local IdnaMemo memo;
  if (const auto* known = memo.find(label)) return *known;
  auto converted = domain_to_ascii(label);
  memo.store(label, converted);
  return converted;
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
      const auto converted = label_to_ascii(label);
      if (!converted) return false;
      out += *converted;
    }
    if (i < domain.size()) out += '.';
    i += separator;
    start = i;
  }
  return true;
}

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
  std::uint8_t seen = 0;
  out.resize(start + domain.size());
  char* write = out.data() + start;
  for (char c : domain) {
    const auto byte = static_cast<unsigned char>(c);
    seen |= domain_bytes[byte];
    *write++ = lower[byte];
  }
  if ((seen & domain_non_ascii) ||
      (domain.find("--") != std::string_view::npos && has_punycode_label(domain))) {
    out.resize(start);
    // Ill-formed UTF-8 would decode to U+FFFD, which UTS #46 disallows.
    if (!is_valid_utf8(domain)) return false;
    if (!labels_to_ascii(domain, out)) return false;
    seen = 0;
    for (std::size_t i = start; i < out.size(); ++i) {
      seen |= domain_bytes[static_cast<unsigned char>(out[i])];
    }
  }
  if ((seen & domain_forbidden) || out.size() == start) return false;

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
