/*
 * Checks how clean_file_name shortens a name and how name_units measures it. Common rules count
 * UTF-8 bytes, Windows rules UTF-16 units, so one name can be cut under the first and kept whole
 * under the second. The tests also hold the cut name to leaving room for what is appended to it
 * later.
 */
#include "downloads/file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

const std::string alef = "\xD8\xA7";          // one Arabic letter: 2 bytes, 1 UTF-16 unit
const std::string face = "\xF0\x9F\x98\x80";  // outside the BMP: 4 bytes, 2 UTF-16 units

struct FitCase {
  const char* what;
  std::string name;
  NameRules rules;
  std::string expected;
};

// The expected results come to at most 234 units, extension included: 230 letters plus ".pdf".
// Whole characters are dropped, so a result can fall short of that: "a" with 114 two-byte letters
// and ".pdf" is 233, and one more letter would make 235.
TEST(FileNames, LongNamesLoseTheEndOfTheirStem) {
  const std::vector<FitCase> cases = {
      {"short enough", "report.pdf", NameRules::common, "report.pdf"},
      {"at the limit", repeat("a", 230) + ".pdf", NameRules::common, repeat("a", 230) + ".pdf"},
      {"one over", repeat("a", 231) + ".pdf", NameRules::common, repeat("a", 230) + ".pdf"},
      {"255 bytes", repeat("a", 251) + ".pdf", NameRules::common, repeat("a", 230) + ".pdf"},
      {"an Arabic title of 125 letters (254 bytes)", repeat(alef, 125) + ".pdf", NameRules::common,
       repeat(alef, 115) + ".pdf"},
      {"never half a letter", "a" + repeat(alef, 125) + ".pdf", NameRules::common,
       "a" + repeat(alef, 114) + ".pdf"},
      {"Windows counts UTF-16: the Arabic title fits", repeat(alef, 125) + ".pdf",
       NameRules::windows, repeat(alef, 125) + ".pdf"},
      {"Windows: a pair is never split", "a" + repeat(face, 120) + ".txt", NameRules::windows,
       "a" + repeat(face, 114) + ".txt"},
      {"no extension: cut at the end", repeat("b", 300), NameRules::common, repeat("b", 234)},
      {"dot first is no extension", "." + repeat("c", 300), NameRules::common,
       "." + repeat("c", 233)},
      {"an extension that leaves no stem: cut at the end", "a." + repeat("d", 240),
       NameRules::common, "a." + repeat("d", 232)},
      {"a cut ending in a space, other rules", repeat("e", 233) + " f" + repeat("g", 20),
       NameRules::common, repeat("e", 233) + " "},
      {"a cut ending in a space, which Windows would drop",
       repeat("e", 233) + " f" + repeat("g", 20), NameRules::windows, repeat("e", 233)},
  };
  for (const auto& c : cases) {
    const std::string fitted = clean_file_name(c.name, c.rules);
    // Compared first as text, then by room: the second check numbers the fitted name, not the
    // original, since the number is added after the cut.
    EXPECT_EQ(fitted, c.expected) << c.what;
    // Whatever is added later still fits: the longest number and the engine's temporary suffix.
    EXPECT_LE(name_units(numbered_name(fitted, 1'000'000), c.rules) + longest_temporary_suffix,
              name_unit_limit)
        << c.what;
  }
}

TEST(FileNames, UnitsAreBytesOrUtf16Units) {
  // Bytes: 2 + 4 + 1 = 7. UTF-16 units below: 1 + 2 + 1 = 4.
  EXPECT_EQ(name_units(alef + face + "a", NameRules::common), 7u);
  EXPECT_EQ(name_units(alef + face + "a", NameRules::windows), 4u);
}

}  // namespace
}  // namespace orvanta
