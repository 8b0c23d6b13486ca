#include "update/semver.h"

#include <gtest/gtest.h>

namespace orvanta::update {
namespace {

TEST(Semver, ParsesOnlyTheStrictGrammar) {
  struct Case {
    const char* text;
    bool tagged;            // parse_tagged instead of parse
    const char* canonical;  // nullptr: refused
  };
  const Case cases[] = {
      {"1.2.3", false, "1.2.3"},
      {"0.0.0", false, "0.0.0"},
      {"1.2.3-alpha.1+build.007", false, "1.2.3-alpha.1+build.007"},
      {"1.2.3-0a.-x", false, "1.2.3-0a.-x"},  // alphanumeric identifiers may start with 0 or '-'
      {"1.2.3+001", false, "1.2.3+001"},      // build metadata may have leading zeros
      {"18446744073709551615.0.0", false, "18446744073709551615.0.0"},
      {"18446744073709551616.0.0", false, nullptr},  // overflows 64 bits
      {"01.2.3", false, nullptr},
      {"1.02.3", false, nullptr},
      {"1.2.03", false, nullptr},
      {"1.2", false, nullptr},
      {"1.2.3.4", false, nullptr},
      {"1.2.3-", false, nullptr},
      {"1.2.3+", false, nullptr},
      {"1.2.3-01", false, nullptr},  // numeric pre-release identifier with a leading zero
      {"1.2.3-a..b", false, nullptr},
      {"1.2.3-a_b", false, nullptr},
      {"1.2.3+a+b", false, nullptr},
      {"1..3", false, nullptr},
      {"-1.2.3", false, nullptr},
      {" 1.2.3", false, nullptr},
      {"1.2.3 ", false, nullptr},
      {"", false, nullptr},
      {"v1.2.3", false, nullptr},
      {"v1.2.3", true, "1.2.3"},
      {"vvv2.0.0-rc.1", true, "2.0.0-rc.1"},
      {"V1.2.3", true, nullptr},
      {"v", true, nullptr},
      {"v01.2.3", true, nullptr},
  };
  for (const auto& c : cases) {
    auto v = c.tagged ? Version::parse_tagged(c.text) : Version::parse(c.text);
    if (!c.canonical) {
      EXPECT_FALSE(v) << c.text;
    } else {
      EXPECT_TRUE(v) << c.text;
      if (v) {
        EXPECT_EQ(v->to_string(), c.canonical) << c.text;
      }
    }
  }
}

TEST(Semver, OrdersByPrecedenceThenBuildMetadata) {
  // Each row is strictly lower than the next.
  const char* ascending[] = {
      "0.9.99",
      "1.0.0-alpha",
      "1.0.0-alpha.1",
      "1.0.0-alpha.beta",  // numeric identifiers sort below alphanumeric ones
      "1.0.0-beta",
      "1.0.0-beta.2",
      "1.0.0-beta.11",  // numerically, not as text
      "1.0.0-rc.1",
      "1.0.0-rc.1+build",  // build metadata only breaks a precedence tie
      "1.0.0",
      "1.0.0+1",
      "1.0.0+01",  // same value, longer text
      "1.0.0+2",
      "1.0.0+10",
      "1.0.0+10.1",
      "1.0.0+a",  // numeric below alphanumeric in build metadata too
      "1.0.0+b",
      "1.0.1-99999999999999999999",
      "1.0.1-100000000000000000000",  // numbers longer than 64 bits still compare by value
      "1.9.3",
      "1.10.0",
      "2.0.0",
  };
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    auto lower = Version::parse(ascending[i]);
    auto higher = Version::parse(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i] << " / " << ascending[i + 1];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(*higher, *lower) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(*Version::parse("1.0.0-rc.1+a.b"), *Version::parse_tagged("v1.0.0-rc.1+a.b"));
}

}  // namespace
}  // namespace orvanta::update
