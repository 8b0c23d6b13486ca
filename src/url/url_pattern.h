// A small URL-pattern matcher for the permission scope: "scheme://host[:port]/path*".
// A '*' matches any run of characters; everything else matches literally after the pattern
// and the candidate are both serialised by the URL parser.
#pragma once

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
  std::string text_;
  std::string scheme_;
  std::string hostname_;
  std::string port_;  // serialised port ("" for default)
  std::string path_;  // may contain '*'
  std::string query_; // empty means any query; may contain '*'
  bool any_query_ = true;
  bool any_hash_ = true;
};

}  // namespace orvanta::url
