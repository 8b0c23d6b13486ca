#include "url/url.h"

#include "url/parser.h"

namespace orvanta::url {

using detail::SchemeKind;

std::optional<Url> Url::parse(std::string_view input, const Url* base) {
  return Parser(input, base).run();
}

std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
  const auto parsed_base = Parser(base, nullptr).run();
  if (!parsed_base) return std::nullopt;
  return Parser(input, &*parsed_base).run();
}

std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string Url::username() const {
  if (!has_authority_) return {};
  return std::string(slice(scheme_end_ + 3, username_end_));
}

std::string Url::password() const {
  if (!has_authority_ || username_end_ + 1 >= host_start_ || href_[username_end_] != ':') return {};
  return std::string(slice(username_end_ + 1, host_start_ - 1));
}

std::string Url::host() const { return std::string(slice(host_start_, port_end_)); }

std::string Url::hostname() const { return std::string(slice(host_start_, host_end_)); }

std::string Url::port() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const { return std::string(pathname_view()); }

std::string Url::search() const {
  // An empty query ("?") reads as no search at all, as in the browser's API.
  if (query_end_ - path_end_ <= 1) return {};
  return std::string(slice(path_end_, query_end_));
}

std::string Url::hash() const {
  if (href_.size() - query_end_ <= 1) return {};
  return href_.substr(query_end_);
}

std::string_view Url::scheme() const { return slice(0, scheme_end_); }

std::optional<std::uint16_t> Url::port_number() const { return port_; }

std::optional<std::string_view> Url::query() const {
  if (path_end_ == query_end_) return std::nullopt;
  return slice(path_end_ + 1, query_end_);
}

bool Url::is_special() const {
  return static_cast<SchemeKind>(scheme_kind_) != SchemeKind::not_special;
}

bool Url::has_opaque_path() const { return opaque_path_; }

std::string Url::origin() const {
  const auto kind = static_cast<SchemeKind>(scheme_kind_);
  if (kind != SchemeKind::not_special && kind != SchemeKind::file) {
    std::string result(slice(0, scheme_end_ + 3));
    result += slice(host_start_, port_end_);
    return result;
  }
  // A blob URL carries the origin of the document that made it, written as its path.
  if (scheme() == "blob") {
    const auto inner = parse(pathname_view());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  // Every other URL has an opaque origin, which serialises as "null".
  return "null";
}

bool Url::same_origin(const Url& other) const {
  const auto kind = static_cast<SchemeKind>(scheme_kind_);
  const bool tuple = kind != SchemeKind::not_special && kind != SchemeKind::file;
  if (tuple && scheme_kind_ == other.scheme_kind_) {
    // Default ports are never stored, so equal hosts and equal stored ports mean same origin.
    return slice(host_start_, host_end_) == other.slice(other.host_start_, other.host_end_) &&
           port_ == other.port_;
  }
  // Opaque origins are only ever equal to themselves, and a copy of a URL does not share
  // its opaque origin, so "null" never matches.
  const std::string mine = origin();
  return mine != "null" && mine == other.origin();
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  return detail::default_port(detail::scheme_kind(scheme));
}

}  // namespace orvanta::url
