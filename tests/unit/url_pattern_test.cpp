/*
 * Checks which URLs a scope pattern covers, which pattern texts are refused, and that a parsed
 * pattern hands back its text. Each matching case sends the pattern through UrlPattern::parse and
 * the candidate through Url::parse, and compares the two only afterwards. A row therefore tests
 * the normalisation on both sides along with the comparison. Text that does not parse is a failure
 * of its own kind, kept apart from a pattern that parses but does not match.
 */
#include "url/url_pattern.h"

#include <gtest/gtest.h>

namespace orvanta::url {
namespace {

TEST(UrlPattern, Matches) {
  struct Case {
    const char* pattern;
    const char* candidate;
    bool matches;
  };
  const Case cases[] = {
      // The permission scope: the dashboard origin followed by "/*".
      {"https://127.0.0.1:8443/*", "https://127.0.0.1:8443/", true},
      {"https://127.0.0.1:8443/*", "https://127.0.0.1:8443", true},
      {"https://127.0.0.1:8443/*", "https://127.0.0.1:8443/app/inbox?x=1#y", true},
      {"https://127.0.0.1:8443/*", "https://127.0.0.1:8444/", false},
      {"https://127.0.0.1:8443/*", "https://127.0.0.1/", false},
      {"https://127.0.0.1:8443/*", "http://127.0.0.1:8443/", false},
      {"https://127.0.0.1:8443/*", "https://127.0.0.2:8443/", false},
      {"https://127.0.0.1:8443/*", "https://evil@127.0.0.1:8443/", true},
      {"https://dash.example/*", "https://dash.example:443/a", true},  // default port
      {"https://dash.example:443/*", "https://dash.example/a", true},
      {"https://dash.example/*", "https://dash.example:8443/a", false},
      {"https://dash.example/*", "https://dash.example.evil.test/", false},
      {"https://dash.example/*", "https://evil.test/?https://dash.example/", false},
      // Both sides are serialised by the URL parser before comparing.
      {"HTTPS://Dash.Example/*", "https://DASH.example/x", true},
      {"https://bücher.example/*", "https://xn--bcher-kva.example/", true},
      {"https://[::1]:8443/*", "https://[0:0::1]:8443/x", true},
      {"https://dash.example/a b/*", "https://dash.example/a%20b/c", true},
      // Path globs.
      {"https://dash.example/api/*", "https://dash.example/api/v1", true},
      {"https://dash.example/api/*", "https://dash.example/apiv1", false},
      {"https://dash.example/api/*", "https://dash.example/api/../admin", false},
      {"https://dash.example/*/edit", "https://dash.example/doc/7/edit", true},
      {"https://dash.example/*/edit", "https://dash.example/doc/7/edit/x", false},
      {"https://dash.example/", "https://dash.example/", true},
      {"https://dash.example", "https://dash.example/", true},  // a missing path means "/"
      {"https://dash.example", "https://dash.example/a", false},
      // Hosts, ports and schemes as wildcards.
      {"https://*.dash.example/*", "https://a.b.dash.example/", true},
      {"https://*.dash.example/*", "https://dash.example/", false},
      {"https://*.dash.example/*", "https://xdash.example/", false},
      {"https://*/*", "https://anything.test:1/", false},  // a missing port is the default
      {"https://*:*/*", "https://anything.test:1/", true},
      {"*://dash.example/*", "wss://dash.example/socket", true},
      {"*://dash.example/*", "mailto:dash.example", false},
      // Query and fragment: any unless the pattern names them.
      {"https://dash.example/cb?code=*", "https://dash.example/cb?code=1", true},
      {"https://dash.example/cb?code=*", "https://dash.example/cb?state=1", false},
      {"https://dash.example/cb?code=*", "https://dash.example/cb", false},
      {"https://dash.example/*#", "https://dash.example/a#x", false},
      {"https://dash.example/*#*", "https://dash.example/a#x", true},
      // Custom schemes keep their opaque hosts.
      {"orvantastudio://auth/*", "orvantastudio://auth/?code=1", true},
      {"orvantastudio://auth/*", "orvantastudio://Auth/", false},
  };
  for (const auto& c : cases) {
    const auto pattern = UrlPattern::parse(c.pattern);
    const auto candidate = Url::parse(c.candidate);
    // Both results are dereferenced below, so a row with a typo must stop the test here instead of
    // reading an empty optional.
    ASSERT_TRUE(pattern) << c.pattern;
    ASSERT_TRUE(candidate) << c.candidate;
    EXPECT_EQ(pattern->matches(*candidate), c.matches) << c.pattern << " vs " << c.candidate;
  }
}

TEST(UrlPattern, RejectsMalformedPatterns) {
  // The rows without a remark: one slash after the scheme, which a URL parser would accept for
  // https, is refused in a pattern; a scheme cannot begin with a digit; 99999 is above the highest
  // port, 65535; "8x" is not a number; the bracket is never closed; a host cannot contain a space.
  const char* const invalid[] = {
      "",
      "dash.example/*",  // no scheme
      "https:/dash.example/*",
      "1https://dash.example/*",
      "https:///*",                   // no host
      "https://user@dash.example/*",  // credentials are not part of a scope
      "https://da*sh.example/*",      // '*' only as a whole host or a leading label
      "https://*.*.example/*",
      "https://dash.example:99999/*",
      "https://dash.example:8x/*",
      "https://[::1/*",
      "https://exa mple/*",
  };
  for (const char* text : invalid) EXPECT_FALSE(UrlPattern::parse(text)) << text;
}

TEST(UrlPattern, KeepsItsText) {
  // Dereferenced without a check because the same pattern has to parse in the Matches test.
  EXPECT_EQ(UrlPattern::parse("https://127.0.0.1:8443/*")->text(), "https://127.0.0.1:8443/*");
}

}  // namespace
}  // namespace orvanta::url
