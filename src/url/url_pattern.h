// A small URL-pattern matcher for the permission scope: "scheme://host[:port]/path*".
// A '*' matches any run of characters; everything else matches literally after the pattern
// and the candidate are both serialised by the URL parser.
//
// The scheme may be "*"; the host may be "*" (any host) or "*.example.com" (any subdomain,
// not the domain itself); the port may be "*", and a missing port means the scheme's
// default. A missing path means "/". Without "?..." any query matches, without "#..." any
// fragment does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace orvanta::url {

class UrlPattern {
 public:
  static std::optional<UrlPattern> parse(std::string_view pattern);
  bool matches(const Url& candidate) const;
  const std::string& text() const { return text_; }

 private:
  enum class HostRule { exact, any, subdomain };
  std::string text_;
  std::string scheme_;    // lower case; "*" for any scheme
  std::string hostname_;  // serialised host, or the suffix for subdomain rules
  HostRule host_rule_ = HostRule::exact;
  bool any_port_ = false;
  std::optional<std::uint16_t> port_;  // explicit port; none means the scheme's default
  std::string path_;                   // serialised pathname; may contain '*'
  std::optional<std::string> query_;   // none: any query
  std::optional<std::string> hash_;    // none: any fragment
};

}  // namespace orvanta::url
