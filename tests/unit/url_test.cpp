// Component-level conformance lives in unit/data/urltestdata.json (run through
// url-conformance by ctest). These tests cover the rest of the API and hostile input.
#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::url {
namespace {

TEST(Url, AccessorsBeyondTheGetters) {
  // The scheme comes back in lower case, while the query keeps %20 as written: decoding is left to
  // parse_form() and form_get().
  const auto url = Url::parse("HTTPS://u:p@Dash.Example:8443/a/b?x=1&y=%20#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "https");
  EXPECT_EQ(url->port_number(), 8443);
  EXPECT_EQ(url->query(), "x=1&y=%20");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());

  // An empty query is a query; the browser API only hides it in search().
  const auto empty_query = Url::parse("https://h/?");
  ASSERT_TRUE(empty_query);
  EXPECT_EQ(empty_query->query(), "");
  EXPECT_EQ(empty_query->search(), "");
  EXPECT_EQ(empty_query->href(), "https://h/?");
  // Without a '?' there is no query at all, which nullopt keeps apart from the empty one above.
  EXPECT_EQ(Url::parse("https://h/")->query(), std::nullopt);

  // Nothing starts with a slash after "mailto:", so the path is one opaque string, and the scheme
  // has no default port to report.
  const auto mail = Url::parse("mailto:a@b.example");
  ASSERT_TRUE(mail);
  EXPECT_TRUE(mail->has_opaque_path());
  EXPECT_FALSE(mail->is_special());
  EXPECT_EQ(mail->port_number(), std::nullopt);
}

TEST(Url, ParsesAgainstABaseGivenAsText) {
  // The base's directory is /a/b/; ".." drops b, which leaves /a/ for c.
  EXPECT_EQ(Url::parse("../c?d", "https://h.test/a/b/")->href(), "https://h.test/a/c?d");
  // A base that does not parse makes the whole parse fail, even for an absolute input.
  EXPECT_FALSE(Url::parse("https://ok.test/", "not a url"));
  // Fails on both counts: a relative input needs a base, and an empty text is not a URL.
  EXPECT_FALSE(Url::parse("relative", std::string_view()));
}

TEST(Url, CopiesAreIndependentValues) {
  auto url = Url::parse("https://h.test/a?q#f");
  ASSERT_TRUE(url);
  const Url copy = *url;
  // Replaces the source after the copy was made; a copy still pointing into the source's text
  // would now give "/" as its path.
  url = Url::parse("https://other.test/");
  EXPECT_EQ(copy.pathname(), "/a");
  EXPECT_EQ(copy.hash(), "#f");
  EXPECT_TRUE(copy == *Url::parse("https://h.test/a?q#f"));
}

TEST(Url, SameOrigin) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // A blob URL takes the origin of the URL inside it, and 0x7f is hexadecimal for 127, so those
  // rows are true. An opaque origin equals nothing, so file, data and web+demo URLs give false
  // even against their own text.
  const Case cases[] = {
      {"https://dash.example/a", "https://dash.example/b?x#y", true},
      {"https://dash.example:443/", "https://DASH.example/", true},  // default port
      {"https://u:p@dash.example/", "https://dash.example/", true},  // credentials ignored
      {"https://dash.example/", "https://dash.example:8443/", false},
      {"https://dash.example:8443/", "https://dash.example:8444/", false},
      {"http://dash.example/", "https://dash.example/", false},
      {"https://dash.example/", "https://evil.dash.example/", false},
      {"https://127.0.0.1:8443/", "https://0x7f.0.0.1:8443/", true},  // same address
      {"blob:https://dash.example/uuid", "https://dash.example/", true},
      {"file:///a", "file:///a", false},  // opaque origins
      {"data:text/plain,x", "data:text/plain,x", false},
      {"web+demo://h/a", "web+demo://h/a", false},
  };
  for (const auto& c : cases) {
    const auto a = Url::parse(c.a);
    const auto b = Url::parse(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(a->same_origin(*b), c.same) << c.a << " vs " << c.b;
    // Asked in both directions, since the answer must not depend on which URL is the receiver.
    EXPECT_EQ(b->same_origin(*a), c.same) << c.b << " vs " << c.a;
  }
}

// Converted IDN labels are remembered per thread; a remembered answer, good or bad, must be
// the answer a fresh conversion gives, also once the memo has been cycled through.
TEST(Url, RepeatedIdnHostsGiveTheSameAnswer) {
  std::vector<std::string> first_round;
  // Round 0 records the answers and rounds 1 and 2 compare with them. Between two parses of one
  // label lie 39 others and the hosts below, so a memo with less room has to drop it and convert
  // again.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) {
      const auto url = Url::parse("https://bücher-" + std::to_string(i) + ".example/");
      ASSERT_TRUE(url);
      if (round == 0) {
        first_round.push_back(url->hostname());
      } else {
        EXPECT_EQ(url->hostname(), first_round[static_cast<std::size_t>(i)]);
      }
    }
    // Comparing rounds proves only that the answers agree; these literals pin them to the right
    // Punycode.
    EXPECT_EQ(first_round[0], "xn--bcher-0-n2a.example");
    EXPECT_EQ(first_round[39], "xn--bcher-39-65a.example");
    EXPECT_EQ(Url::parse("https://Bücher.example/")->hostname(), "xn--bcher-kva.example");
    // Repeated in each round, so a remembered failure has to stay a failure.
    EXPECT_FALSE(Url::parse("https://a.xn--pokxncvks/"));
    EXPECT_FALSE(Url::parse("https://\xEF\xB7\x90zyx.com/"));  // U+FDD0 is disallowed
  }
}

TEST(Url, DefaultPorts) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  // A special scheme, yet one without a default port.
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("orvantastudio"), std::nullopt);
}

TEST(Form, ParsesPairs) {
  struct Case {
    const char* query;
    FormPairs pairs;
  };
  // Splitting on '&' and '=' comes before decoding: "k%3D=%26v" holds one real '=', so it gives
  // the key "k=" and the value "&v".
  const Case cases[] = {
      {"code=abc&state=xyz", {{"code", "abc"}, {"state", "xyz"}}},
      {"a=1&&b&=2&", {{"a", "1"}, {"b", ""}, {"", "2"}}},  // empty sequences skipped
      {"q=a+b%20c%2B", {{"q", "a b c+"}}},                 // '+' is a space, %2B is '+'
      {"x=1=2", {{"x", "1=2"}}},                           // only the first '=' splits
      {"k%3D=%26v", {{"k=", "&v"}}},
      {"bad=%zz%4", {{"bad", "%zz%4"}}},                 // broken escapes stay
      {"n=%C3%A9%FF", {{"n", "\xC3\xA9\xEF\xBF\xBD"}}},  // invalid UTF-8 -> U+FFFD
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_form(c.query), c.pairs) << c.query;
}

TEST(Form, GetsTheFirstValueForAKey) {
  const std::string_view query = "code=first&code=second&redirect_uri=https%3A%2F%2Fh%2Fcb";
  EXPECT_EQ(form_get(query, "code"), "first");
  EXPECT_EQ(form_get(query, "redirect_uri"), "https://h/cb");
  EXPECT_EQ(form_get(query, "missing"), std::nullopt);
  // A key without '=' is present with an empty value, unlike the missing key above.
  EXPECT_EQ(form_get("flag", "flag"), "");
  EXPECT_EQ(form_get("a%20b=1", "a b"), "1");  // keys are compared decoded
}

TEST(Form, SerialisesWithTheFormEncodeSet) {
  // A space becomes '+', so a real '+' must become %2B or it would be read back as a space. '~' is
  // escaped, while '-', '_', '.' and '*' stay.
  EXPECT_EQ(serialize_form({{"code", "a b+c"}, {"verifier", "~x-_.*"}}),
            "code=a+b%2Bc&verifier=%7Ex-_.*");
  EXPECT_EQ(serialize_form({{"q", "é&=/?#'!()"}}), "q=%C3%A9%26%3D%2F%3F%23%27%21%28%29");
  EXPECT_EQ(serialize_form({}), "");
  // The empty pair is written as a lone "=". Without that sign it would be an empty sequence,
  // which parse_form() skips, and the pair would be lost.
  const FormPairs round_trip = {{"k y", "v\xC3\xA9+"}, {"", ""}};
  EXPECT_EQ(parse_form(serialize_form(round_trip)), round_trip);
}

// Hostile input: any bytes give a URL or a failure, and a URL always serialises to ASCII that
// parses back to itself.
void expect_stable(std::string_view input) {
  const auto url = Url::parse(input);
  // A refusal is a valid outcome for any input, so there is nothing further to check.
  if (!url) return;
  for (char c : url->href()) {
    ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
        << "byte outside printable ASCII in " << url->href();
  }
  const auto again = Url::parse(url->href());
  ASSERT_TRUE(again) << url->href();
  EXPECT_EQ(again->href(), url->href());
}

TEST(UrlBadInput, InvalidUtf8IsReplacedOrRefused) {
  using namespace std::string_literals;
  struct Case {
    // A std::string, so that the rows with the s suffix keep the bytes after an embedded NUL.
    std::string input;
    std::optional<std::string> href;
  };
  // Each broken sequence becomes one U+FFFD, written %EF%BF%BD: in the first row FF and C3 give
  // two, and the cut-off E2 82 gives one without swallowing the '#'. In an https host the
  // replacement is refused; an opaque host keeps it escaped. An empty optional means the parse
  // must fail.
  const Case cases[] = {
      {"https://h/\xFF\xC3(?\xE2\x82#\xF0\x9F\x92",
       "https://h/%EF%BF%BD%EF%BF%BD(?%EF%BF%BD#%EF%BF%BD"},
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"https://h/\xC0\xAF", "https://h/%EF%BF%BD%EF%BF%BD"},               // overlong '/'
      {"https://h\xFF.test/", std::nullopt},
      {"https://%FF.test/", std::nullopt},
      {"web+demo://h\xFF/", "web+demo://h%EF%BF%BD/"},
      {"https://u\xFF@h/", "https://u%EF%BF%BD@h/"},
      {"https://h/a\0b"s, "https://h/a%00b"},
      {"https://h\0.test/"s, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    EXPECT_EQ(url ? std::optional<std::string>(url->href()) : std::nullopt, c.href);
    expect_stable(c.input);
  }
}

TEST(UrlBadInput, LargeAndDeepInputs) {
  const std::string long_path = "https://h.test/" + std::string(1 << 20, 'a');
  const auto big = Url::parse(long_path);
  ASSERT_TRUE(big);
  // The extra one is the leading slash.
  EXPECT_EQ(big->pathname().size(), (1u << 20) + 1);

  std::string dots = "https://h.test";
  for (int i = 0; i < 200000; ++i) dots += "/a/..";
  // Each "/a/.." cancels itself, so the path is empty here. The escaped %2e%2E counts as ".." and
  // removes "end", the next ".." has nothing left to remove, and only x remains.
  dots += "/end/%2e%2E/../x";
  EXPECT_EQ(Url::parse(dots)->href(), "https://h.test/x");

  std::string climbing = "https://h.test";
  for (int i = 0; i < 200000; ++i) climbing += "/..";
  EXPECT_EQ(Url::parse(climbing)->href(), "https://h.test/");

  const std::string long_host = "https://" + std::string(1 << 20, 'a') + ".test/";
  // A label of 1048576 characters is far above the DNS limit of 63, which the parser does not
  // enforce.
  EXPECT_TRUE(Url::parse(long_host));
  expect_stable(std::string(1 << 20, '%'));
  // Each FF byte turns into nine characters, %EF%BF%BD, so the href grows to about 9 MiB and must
  // come through a second parse unchanged.
  expect_stable("https://h/?" + std::string(1 << 20, '\xFF'));
}

}  // namespace
}  // namespace orvanta::url
