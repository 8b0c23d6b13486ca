/*
 * Pins down the text exchanged with the page in both directions. A request is a decimal number, a
 * line feed and the command, and parse_page_request gives nothing when that shape is broken. A
 * reply from page_reply is a JSON object carrying the same kind of number, a success flag and
 * either a value or an error.
 */
#include "shells/windows/page_message.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvanta::windows_shell {
namespace {

TEST(PageMessage, RequestsCarryTheirNumberAndTheCommandUnchanged) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::uint64_t> id;
    std::string_view command;
  };
  // The number may have at most fifteen digits: 999999999999999 passes and 1000000000000000 is
  // refused, although both would fit in 64 bits.
  const Case cases[] = {
      {"plain", "7\n{\"cmd\":\"notify\"}", 7, "{\"cmd\":\"notify\"}"},
      {"line feeds after the first stay in the command", "12\n{\n}\n", 12, "{\n}\n"},
      {"fifteen digits", "999999999999999\n{}", 999999999999999ULL, "{}"},
      {"sixteen digits", "1000000000000000\n{}", std::nullopt, ""},
      {"no number", "\n{}", std::nullopt, ""},
      {"no line feed", "7{}", std::nullopt, ""},
      {"a sign", "-7\n{}", std::nullopt, ""},
      {"not a number", "x\n{}", std::nullopt, ""},
      {"empty", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto request = parse_page_request(c.text);
    ASSERT_EQ(request.has_value(), c.id.has_value()) << c.name;
    if (!request) continue;
    EXPECT_EQ(request->id, *c.id) << c.name;
    EXPECT_EQ(request->command, c.command) << c.name;
  }
}

TEST(PageMessage, RepliesAreJsonWithTheResultOrTheRefusalAsText) {
  auto ok = nlohmann::json::parse(page_reply(3, PageAnswer{true, R"("https://x.example/")"}));
  // The value is expected as a string whose own quotes are kept, so the page receives the result
  // as text, not as nested JSON.
  EXPECT_EQ(ok, (nlohmann::json{{"id", 3}, {"ok", true}, {"value", R"("https://x.example/")"}}));
  auto refused = nlohmann::json::parse(
      page_reply(4, PageAnswer{false, "Command start_url not allowed by ACL"}));
  EXPECT_EQ(refused,
            (nlohmann::json{
                {"id", 4}, {"ok", false}, {"error", "Command start_url not allowed by ACL"}}));
  // Broken UTF-8 still gives a reply the page can read.
  auto broken =
      nlohmann::json::parse(page_reply(5, PageAnswer{false, std::string("bad \xFF byte")}));
  // The lone byte FF comes back as U+FFFD, which is EF BF BD in UTF-8.
  EXPECT_EQ(broken["error"], "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace orvanta::windows_shell
