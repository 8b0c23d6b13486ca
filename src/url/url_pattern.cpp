/*
 * Turns a pattern string into separately stored parts and tests parsed URLs against them. parse
 * cuts the text into scheme, authority and tail by hand, since a '*' in the host or port position
 * is a rule of its own, then passes the literal pieces through Url::parse. Its results are
 * therefore spelled as Url's getters spell a candidate, and matches can compare them as plain
 * strings. Path, query and fragment go through the glob matcher; scheme, host and port have their
 * own rules.
 */
#include "url/url_pattern.h"

#include <string>

namespace orvanta::url {
namespace {

// '*' matches any run of characters, including none. Greedy with one backtrack point,
// which is enough for glob patterns and linear in practice.
bool glob_matches(std::string_view pattern, std::string_view text) {
  // star is the last '*' seen and resume the text position its run currently ends at. On a
  // mismatch the run grows by one character and matching restarts just after the star. With "/a*b"
  // and "/axbxb", the first 'b' matches too early, so resume moves on until the final 'b' ends
  // both strings.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    // Tested before the literal comparison, so a '*' in the pattern stays a wildcard even where
    // the text also has a '*'.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool is_valid_scheme(std::string_view s) {
  if (s.empty()) return false;
  // Setting bit 0x20 folds upper case onto lower case, so one range check covers both.
  const auto alpha = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  if (!alpha(s[0])) return false;
  for (char c : s) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Gives a literal host the spelling Url::hostname() would report, for example "Example.COM" under
// https becomes "example.com". Returns nothing if the parser refuses it or finds no host.
std::optional<std::string> normalize_host(std::string_view scheme, std::string_view host) {
  std::string text(scheme);
  text += "://";
  text += host;
  text += '/';
  const auto parsed = Url::parse(text);
  if (!parsed || parsed->hostname().empty() || parsed->port_number()) return std::nullopt;
  return parsed->hostname();
}

std::optional<std::uint16_t> effective_port(std::optional<std::uint16_t> explicit_port,
                                            std::string_view scheme) {
  return explicit_port ? explicit_port : default_port(scheme);
}

}  // namespace

std::optional<UrlPattern> UrlPattern::parse(std::string_view pattern) {
  UrlPattern result;
  result.text_ = std::string(pattern);
  const auto separator = pattern.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string_view scheme = pattern.substr(0, separator);
  if (scheme != "*" && !is_valid_scheme(scheme)) return std::nullopt;
  for (char c : scheme) result.scheme_ += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  // Literal parts are serialised with the pattern's own scheme; "*" stands for the web.
  const std::string parse_scheme = result.scheme_ == "*" ? "https" : result.scheme_;

  const std::string_view rest = pattern.substr(separator + 3);
  const auto authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view tail =
      authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  if (authority.empty()) return std::nullopt;
  // The colons inside a bracketed IPv6 host are not port separators, so the search for one starts
  // at ']'. In "[::1]:8080" it starts at index 4 and finds the colon at 5. An unclosed bracket is
  // refused.
  const auto bracket_end = authority.front() == '[' ? authority.find(']') : 0;
  if (bracket_end == std::string_view::npos) return std::nullopt;
  const auto colon = authority.find(':', bracket_end);
  const std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    if (port == "*") {
      result.any_port_ = true;
    } else if (!port.empty()) {
      // The limit is checked after every digit, so value cannot overflow however long the port is.
      // An empty port, as in "host:", leaves port_ unset.
      unsigned value = 0;
      for (char c : port) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
      }
      result.port_ = static_cast<std::uint16_t>(value);
    }
  }

  if (host == "*") {
    result.host_rule_ = HostRule::any;
  } else {
    result.host_rule_ = host.starts_with("*.") ? HostRule::subdomain : HostRule::exact;
    const std::string_view literal =
        result.host_rule_ == HostRule::subdomain ? host.substr(2) : host;
    // A '*' is accepted only as the whole host or as the leading "*." label; "a.*.com" is refused.
    if (literal.find('*') != std::string_view::npos) return std::nullopt;
    auto normalized = normalize_host(parse_scheme, literal);
    if (!normalized) return std::nullopt;
    result.hostname_ = std::move(*normalized);
  }

  // The path, query and fragment are serialised by the parser behind a stand-in host, so
  // that "/a b/*" matches what the parser makes of "/a b/x". '*' is never percent-encoded.
  const auto parsed_tail = Url::parse(parse_scheme + "://h" + std::string(tail));
  if (!parsed_tail) return std::nullopt;
  result.path_ = parsed_tail->pathname();
  if (auto query = parsed_tail->query()) result.query_ = std::string(*query);
  // Looked up in the raw tail because hash() returns "" both without a fragment and for a bare
  // '#'. A bare '#' stores an empty hash_, which matches only an empty or absent fragment.
  const auto hash_start = tail.find('#');
  if (hash_start != std::string_view::npos) {
    const std::string hash = parsed_tail->hash();
    result.hash_ = hash.empty() ? std::string() : hash.substr(1);
  }
  return result;
}

bool UrlPattern::matches(const Url& candidate) const {
  if (scheme_ != "*" && candidate.scheme() != scheme_) return false;
  if (candidate.has_opaque_path()) return false;
  const std::string hostname = candidate.hostname();
  switch (host_rule_) {
    case HostRule::exact:
      if (hostname != hostname_) return false;
      break;
    case HostRule::any:
      break;
    case HostRule::subdomain:
      // "*.example.com" covers "a.example.com" but not "example.com" or "badexample.com".
      if (hostname.size() <= hostname_.size() + 1 || !hostname.ends_with(hostname_) ||
          hostname[hostname.size() - hostname_.size() - 1] != '.') {
        return false;
      }
      break;
  }
  // Both sides fall back to the candidate's scheme, so "*://host" accepts port 80 for http and 443
  // for https, and an explicit ":443" equals an https URL without a port.
  if (!any_port_ && effective_port(port_, candidate.scheme()) !=
                        effective_port(candidate.port_number(), candidate.scheme())) {
    return false;
  }
  if (!glob_matches(path_, candidate.pathname())) return false;
  // A missing query is compared as empty text, so "?*" also accepts a URL without one.
  if (query_ && !glob_matches(*query_, candidate.query().value_or(""))) return false;
  if (hash_) {
    const std::string hash = candidate.hash();
    if (!glob_matches(*hash_,
                      hash.empty() ? std::string_view() : std::string_view(hash).substr(1))) {
      return false;
    }
  }
  return true;
}

}  // namespace orvanta::url
