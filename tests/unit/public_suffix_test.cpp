#include "links/public_suffix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/public_suffix_rules.h"

namespace orvanta {
namespace {

struct Case {
  const char* name;
  bool public_suffix;
};

// The rule both builds apply, whichever list serves it.
const Case cases[] = {
    {"com", true},
    {"uk", true},
    {"co.uk", true},
    {"com.br", true},
    {"xn--p1ai", true},       // a top-level name in Cyrillic, in the form hosts arrive in
    {"xn--55qx5d.cn", true},  // a second-level one in Chinese
    {"anything.ck", true},    // *.ck
    {"ck", true},             // the base of a wildcard rule
    {"www.ck", false},        // !www.ck
    {"a.anything.ck", false},
    {"kawasaki.jp", true},
    {"anything.kawasaki.jp", true},
    {"city.kawasaki.jp", false},
    {"google.com", false},
    {"evil.example", false},
    {"com.evil.example", false},
    {"github.io", false},     // private section
    {"blogspot.com", false},  // private section
    {"s3.amazonaws.com", false},
    {"example", false},  // reserved, not listed: no implicit "*" rule
    {"evil", false},
    {"localhost", false},
    {"", false},
    {".", false},
    {"com.", false},
    {"co.uk.", false},
    {".com", false},
    {"co..uk", false},
    {"COM", false},           // hosts arrive in lower case; nothing else is looked up
    {"\u0440\u0444", false},  // nor in Unicode
    {"c\u00f6m", false},
    {"co uk", false},
    {"*.ck", false},
    {"!www.ck", false},
};

TEST(PublicSuffix, IcannRules) {
  for (const auto& c : cases) {
    EXPECT_EQ(is_icann_public_suffix(c.name), c.public_suffix) << c.name;
  }
}

TEST(PublicSuffix, CompiledTableGivesTheSameAnswers) {
  for (const auto& c : cases) {
    EXPECT_EQ(is_public_suffix(icann_suffix_rules(), c.name), c.public_suffix) << c.name;
  }
}

#ifndef _WIN32
// Linux asks libpsl; the Windows build matches the compiled table of the same list. Every rule
// of the table, its neighbours above and below, and a name under each, must get the same
// answer from both.
TEST(PublicSuffix, LibpslAndTheCompiledTableAgreeOnEveryRule) {
  const SuffixRules& rules = icann_suffix_rules();
  ASSERT_FALSE(rules.exact.empty());
  ASSERT_FALSE(rules.wildcard.empty());
  ASSERT_FALSE(rules.exception.empty());
  std::vector<std::string> probes;
  for (const auto list : {rules.exact, rules.wildcard, rules.exception}) {
    for (const std::string_view rule : list) {
      const std::string name(rule);
      probes.push_back(name);
      probes.push_back("probe." + name);
      probes.push_back("a.probe." + name);
      if (const auto dot = name.find('.'); dot != std::string::npos) {
        probes.push_back(name.substr(dot + 1));
      }
    }
  }
  std::vector<std::string> disagreements;
  for (const auto& probe : probes) {
    if (is_icann_public_suffix(probe) != is_public_suffix(rules, probe)) {
      disagreements.push_back(probe);
    }
  }
  EXPECT_TRUE(disagreements.empty())
      << disagreements.size() << " names, the first " << disagreements.front();
}
#endif

}  // namespace
}  // namespace orvanta
