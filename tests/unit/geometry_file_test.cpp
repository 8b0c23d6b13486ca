/*
 * Checks the text form of saved window geometry in both directions. The writer is held to an exact
 * layout, and the reader to a table of texts it must accept or refuse. Most table entries are made
 * by editing one member of the sample file, so each differs from a good file in a single respect.
 * The reader gives records or nothing; there is no partial result.
 */
#include "geometry/geometry_file.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The six numbers all differ, so two of them swapped in writing or reading would show. The
// negative x stands for a window left of the primary monitor's origin.
const WindowGeometry sample{.width = 1320,
                            .height = 840,
                            .x = -1200,
                            .y = 64,
                            .prev_x = 300,
                            .prev_y = 120,
                            .maximized = true,
                            .visible = true,
                            .decorated = true,
                            .fullscreen = false};

// The file as the application writes it, byte for byte.
constexpr std::string_view sample_file =
    "{\n"
    "  \"main\": {\n"
    "    \"width\": 1320,\n"
    "    \"height\": 840,\n"
    "    \"x\": -1200,\n"
    "    \"y\": 64,\n"
    "    \"prev_x\": 300,\n"
    "    \"prev_y\": 120,\n"
    "    \"maximized\": true,\n"
    "    \"visible\": true,\n"
    "    \"decorated\": true,\n"
    "    \"fullscreen\": false\n"
    "  }\n"
    "}";

TEST(GeometryFile, WritesTheExactLayout) {
  EXPECT_EQ(write_geometry_file({{"main", sample}}), sample_file);
  EXPECT_EQ(write_geometry_file({}), "{}");

  // Default records suffice here: this looks at the comma between two records and the end of the
  // text, which has no newline after the last brace.
  const auto two = write_geometry_file({{"main", {}}, {"popup-1", {}}});
  EXPECT_NE(two.find("\n  },\n  \"popup-1\": {\n    \"width\": 0,\n"), std::string::npos) << two;
  EXPECT_TRUE(two.ends_with("\n  }\n}")) << two;
}

TEST(GeometryFile, ReadsWhatItWrites) {
  auto records = read_geometry_file(sample_file);
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (GeometryRecords{{"main", sample}}));
  EXPECT_EQ(read_geometry_file("{}"), GeometryRecords{});
}

// A record in the object form with `member` (as written after the name) replacing the member
// of that name, or added at the end when no member has that name.
std::string with_member(std::string_view name, std::string_view value) {
  std::string text(sample_file);
  // The opening quote is part of the key, so looking for "x" does not stop at "prev_x".
  const std::string key = "\"" + std::string(name) + "\": ";
  if (auto at = text.find(key); at != std::string::npos) {
    const auto end = text.find_first_of(",\n", at);
    // The value goes in as raw text, which lets a case slip in more than a value: "5,\n    \"x\":
    // 6" turns one x into two.
    return text.replace(at + key.size(), end - at - key.size(), value);
  }
  // 19 is the length of `"fullscreen": false`, the last member; the new one follows it after a
  // comma.
  return text.replace(text.find("\"fullscreen\": false"), 19,
                      "\"fullscreen\": false,\n    " + key + std::string(value));
}

// Removes the text from the name through the line's newline and leaves the indentation, which is
// only white space in JSON. Not for the last member: the comma before it would remain. Removing
// "width" leaves four spaces from offset 14, so the table's insert at 15 lands between them.
std::string without_member(std::string_view name) {
  std::string text(sample_file);
  const auto at = text.find("\"" + std::string(name) + "\"");
  const auto end = text.find('\n', at);
  return text.erase(at, end - at + 1);
}

TEST(GeometryFile, ReadingRules) {
  const std::string array_form =
      R"({"main": [1320, 840, -1200, 64, 300, 120, true, true, true, false]})";
  // The number cases sit on the edges of the types: sizes are unsigned 32-bit, so 4294967295 is
  // read and 4294967296 refused, while x is signed and 2147483648 is already one too many. Refusal
  // must come from range checks, not from wrapping to a smaller number.
  const std::vector<std::tuple<const char*, std::string, bool>> cases = {
      {"as written", std::string(sample_file), true},
      {"array form", array_form, true},
      {"white space around", " \n\t" + std::string(sample_file) + "\r\n ", true},
      {"extra member", with_member("theme", R"({"dark": [1, 2]})"), true},
      {"visible false", with_member("visible", "false"), true},
      {"largest numbers", with_member("width", "4294967295"), true},
      {"missing member", without_member("prev_y"), false},
      {"duplicate member", with_member("x", "5,\n    \"x\": 6"), false},
      {"negative width", with_member("width", "-1"), false},
      {"x beyond 32 bits", with_member("x", "2147483648"), false},
      {"height beyond 32 bits", with_member("height", "4294967296"), false},
      {"beyond 64 bits", with_member("y", "18446744073709551616"), false},
      {"fraction", with_member("width", "1320.0"), false},
      {"exponent", with_member("width", "1e3"), false},
      {"number as text", with_member("width", "\"1320\""), false},
      {"flag as number", with_member("maximized", "1"), false},
      {"flag as null", with_member("decorated", "null"), false},
      {"name in another case", without_member("width").insert(15, "    \"Width\": 1,\n"), false},
      {"array of nine", R"({"main": [1320, 840, -1200, 64, 300, 120, true, true, true]})", false},
      {"array of eleven",
       R"({"main": [1320, 840, -1200, 64, 300, 120, true, true, true, false, 0]})", false},
      {"record not an object", R"({"main": 7})", false},
      {"file not an object", "[]", false},
      {"file a number", "42", false},
      {"two values", std::string(sample_file) + "{}", false},
      {"cut short", std::string(sample_file.substr(0, 80)), false},
      {"comment", "/* */" + std::string(sample_file), false},
      {"empty", "", false},
      {"one bad record spoils all",
       R"({"main": [1320, 840, -1200, 64, 300, 120, true, true, true, false], "b": {}})", false},
  };
  for (const auto& [what, text, usable] : cases) {
    EXPECT_EQ(read_geometry_file(text).has_value(), usable) << what << "\n" << text;
  }
  // The table only asks whether a text is usable; this also checks that the array's values land in
  // the right fields, in the order the object form writes them.
  EXPECT_EQ(read_geometry_file(array_form), (GeometryRecords{{"main", sample}}));
}

}  // namespace
}  // namespace orvanta
