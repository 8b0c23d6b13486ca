// A WHATWG URL: parsing with an optional base, the standard's serialisation and getters.
// Failure is an empty optional; nothing here throws or allocates without bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvanta::url {

class Url {
 public:
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  static std::optional<Url> parse(std::string_view input, std::string_view base);

  // The serialisation (href) and the getters of the URL standard's API.
  const std::string& href() const { return href_; }
  std::string protocol() const;  // "https:"
  std::string username() const;
  std::string password() const;
  std::string host() const;  // hostname plus ":port" when a port is present
  std::string hostname() const;
  std::string port() const;  // "" when absent or the scheme's default
  std::string pathname() const;
  std::string search() const;  // "" or "?..."
  std::string hash() const;    // "" or "#..."
  std::string origin() const;  // "null" for opaque origins

  std::string_view scheme() const;                   // lower case, without ':'
  std::optional<std::uint16_t> port_number() const;  // explicit, non-default port
  std::optional<std::string_view> query() const;     // without '?'
  bool is_special() const;
  bool has_opaque_path() const;

  // Same scheme, host and port (a missing port counts as the scheme's default).
  bool same_origin(const Url& other) const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  // The whole URL lives in href_; the getters are views into it, located by these offsets.
  // Without an authority, username_end_ .. port_end_ all equal scheme_end_ + 1.
  std::string href_;
  std::uint32_t scheme_end_ = 0;    // index of ':'
  std::uint32_t username_end_ = 0;  // end of the username; ':' or '@' or the host follows
  std::uint32_t host_start_ = 0;    // after '@' when there are credentials
  std::uint32_t host_end_ = 0;
  std::uint32_t port_end_ = 0;    // == host_end_ when no port is written
  std::uint32_t path_start_ = 0;  // after the "/." that guards a path starting with "//"
  std::uint32_t path_end_ = 0;    // index of '?' or '#' or the end
  std::uint32_t query_end_ = 0;   // index of '#' or the end
  std::optional<std::uint16_t> port_;
  std::uint8_t scheme_kind_ = 0;  // detail::SchemeKind
  bool has_authority_ = false;
  bool opaque_path_ = false;
  std::string_view slice(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  std::string_view pathname_view() const { return slice(path_start_, path_end_); }
  friend class Parser;
};

std::optional<std::uint16_t> default_port(std::string_view scheme);

// application/x-www-form-urlencoded
using FormPairs = std::vector<std::pair<std::string, std::string>>;
FormPairs parse_form(std::string_view query);
// The decoded value of the first pair named `key`, if any.
std::optional<std::string> form_get(std::string_view query, std::string_view key);
// Serialises pairs with the form-urlencoded byte serialiser (space as '+').
std::string serialize_form(const FormPairs& pairs);

}  // namespace orvanta::url
