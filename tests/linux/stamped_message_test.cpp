/*
 * Feeds a table of texts through parse_stamped_message and compares the four fields of each
 * result. A stamped text has a page number, a main-frame flag and a URL on a line each, then the
 * command, which runs to the end and may hold line breaks itself. An unusable number clears only
 * the page id; a text with fewer than three line breaks leaves all fields empty.
 */
#include "shells/linux/stamped_message.h"

#include <gtest/gtest.h>

namespace orvanta::linux_shell {
namespace {

TEST(StampedMessage, ReadsTheStampedFormat) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::uint64_t> page;
    bool main;
    std::string_view url;
    std::string_view message;
  };
  const Case cases[] = {
      {"ordinary", "7\n1\nhttps://d.example/x\n{\"cmd\":\"a\"}", 7, true, "https://d.example/x",
       "{\"cmd\":\"a\"}"},
      {"sub-frame", "7\n0\nhttps://e.example/\n{}", 7, false, "https://e.example/", "{}"},
      {"line breaks in the command stay in it", "1\n1\nu\n{\n}\n", 1, true, "u", "{\n}\n"},
      {"no stamp from the extension", "-1\n0\nu\n{}", std::nullopt, false, "u", "{}"},
      {"not a number", "x7\n1\nu\n{}", std::nullopt, true, "u", "{}"},
      {"too short", "7\n1\nu", std::nullopt, false, "", ""},
      {"empty", "", std::nullopt, false, "", ""},
  };
  for (const auto& c : cases) {
    const auto s = parse_stamped_message(c.text);
    EXPECT_EQ(s.page_id, c.page) << c.name;
    EXPECT_EQ(s.main_frame, c.main) << c.name;
    EXPECT_EQ(s.url, c.url) << c.name;
    EXPECT_EQ(s.message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace orvanta::linux_shell
