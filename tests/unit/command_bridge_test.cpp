/*
 * Feeds raw page messages to a CommandBridge and checks both the answer and what reached the
 * commands behind it. Each caller constant varies the window label, the top-document flag or the
 * address, which together with the command name decide whether a message is let through. A table
 * then covers permission, argument conversion and exact rejection texts, with a new recorder and
 * bridge for each row. The last test sends malformed or excessive messages through one bridge and
 * checks at the end that its recorder is still empty.
 */
#include "bridge/command_bridge.h"

#include "base/app_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta {
namespace {

// Records what reached the commands, so a test sees both the answer and the effect.
class RecordingCommands final : public PageCommands {
 public:
  // The two return values of the flag leave different records, so the table can show that a
  // missing by_person and an explicit false both arrive as false. The fixed address comes back to
  // the page as a JSON string, quotes included.
  std::string start_url(bool by_person) override {
    calls.push_back(by_person ? "start_url by a person" : "start_url");
    return "https://dash.example/";
  }
  void remember_page(const std::string& url) override { calls.push_back("remember_page " + url); }
  void open_external(const std::string& url) override { calls.push_back("open_external " + url); }
  void set_badge(std::uint32_t count) override {
    // Written out in decimal, so a count that was cut or wrapped on the way would show: 4294967295
    // must arrive with all its digits.
    calls.push_back("set_badge " + std::to_string(count));
  }
  void notify(const Notice& n) override {
    // A missing body is written as <null> to keep it apart from an empty one: title T gives
    // "notify T|<null>" without a body and "notify T|" with an empty body.
    calls.push_back("notify " + n.title + "|" + (n.body ? *n.body : "<null>"));
  }
  // In order of arrival, so a command called twice or called besides the expected one shows up
  // too.
  std::vector<std::string> calls;
};

// The address comes from app_page_url, so the loader has the app origin of the platform this test
// is built for.
const PageCaller loader{"main", true, app_page_url("index.html")};
// The app origin the other platform's shell serves: on this build it is just another site.
#ifdef _WIN32
const PageCaller other_shell_loader{"main", true, "orvanta://localhost/index.html"};
#else
const PageCaller other_shell_loader{"main", true, "https://orvanta.localhost/index.html"};
#endif
// The path and query are there on purpose: the dashboard pattern has to accept any page below the
// origin, not just its root.
const PageCaller dashboard{"main", true, "https://dash.example/projects/42?tab=files"};
// Has the dashboard's origin and window label; only the false flag, for a document that is not the
// top one, gets it refused.
const PageCaller dashboard_frame{"main", false, "https://dash.example/embed"};
const PageCaller foreign_frame{"main", false, "https://evil.example/"};
// A top document on the dashboard's origin, refused for its window label alone.
const PageCaller popup{"popup-1", true, "https://dash.example/report"};
const PageCaller foreign_top{"main", true, "https://evil.example/"};
// Same scheme and host as the dashboard, whose https address without a port means 443.
const PageCaller other_port{"main", true, "https://dash.example:8443/"};
const PageCaller http_dashboard{"main", true, "http://dash.example/"};

// One message and its full outcome. When ok is false, call is empty: a refused message must have
// no effect.
struct Case {
  const char* name;
  PageCaller caller;
  std::string message;
  bool ok;
  // A command that returns nothing answers with the JSON text null, while start_url answers with a
  // quoted string.
  std::string payload;  // JSON result or rejection text
  std::string call;     // what reached the commands ("" for nothing)
};

TEST(CommandBridge, ScopeDispatchAndConversion) {
  // Rejection texts are compared whole. A message without a readable command name is refused under
  // an empty name, which leaves two spaces in "Command  not allowed by ACL". For counts the JSON
  // spelling matters as well as the value: 4294967295 is the largest u32 and passes, 4294967296 is
  // out of range, and 1e3 is refused as the floating point number 1000.0.
  const std::vector<Case> cases = {
      {"loader asks start_url", loader, R"({"cmd":"start_url","args":{}})", true,
       R"("https://dash.example/")", "start_url"},
      {"start_url without args object", loader, R"({"cmd":"start_url"})", true,
       R"("https://dash.example/")", "start_url"},
      {"start_url after a person's retry", loader,
       R"({"cmd":"start_url","args":{"by_person":true}})", true, R"("https://dash.example/")",
       "start_url by a person"},
      {"start_url by the loader's timer", loader,
       R"({"cmd":"start_url","args":{"by_person":false}})", true, R"("https://dash.example/")",
       "start_url"},
      {"start_url's by_person must be a boolean", loader,
       R"({"cmd":"start_url","args":{"by_person":"yes"}})", false,
       "invalid args `by_person` for command `start_url`: invalid type: string, expected a boolean",
       ""},
      {"an app origin this shell never serves is not ours", other_shell_loader,
       R"({"cmd":"start_url"})", false, "Command start_url not allowed by ACL", ""},
      {"dashboard may not ask start_url", dashboard, R"({"cmd":"start_url","args":{}})", false,
       "Command start_url not allowed by ACL", ""},
      {"dashboard remembers", dashboard, R"({"cmd":"remember_page","args":{"url":"x"}})", true,
       "null", "remember_page x"},
      {"dashboard frame refused", dashboard_frame,
       R"({"cmd":"notify","args":{"notice":{"title":"t"}}})", false,
       "Command notify not allowed by ACL", ""},
      {"foreign frame refused", foreign_frame, R"({"cmd":"set_badge","args":{"count":1}})", false,
       "Command set_badge not allowed by ACL", ""},
      {"pop-up refused on the dashboard origin", popup,
       R"({"cmd":"notify","args":{"notice":{"title":"t"}}})", false,
       "Command notify not allowed by ACL", ""},
      {"foreign top document refused", foreign_top, R"({"cmd":"open_external","args":{"url":"x"}})",
       false, "Command open_external not allowed by ACL", ""},
      {"other port is another origin", other_port, R"({"cmd":"set_badge","args":{"count":1}})",
       false, "Command set_badge not allowed by ACL", ""},
      {"http is another origin", http_dashboard, R"({"cmd":"set_badge","args":{"count":1}})", false,
       "Command set_badge not allowed by ACL", ""},
      {"names compare exactly", dashboard, R"({"cmd":"Notify","args":{}})", false,
       "Command Notify not allowed by ACL", ""},
      {"shell command refused", loader, R"({"cmd":"plugin:window|close","args":{}})", false,
       "Command plugin:window|close not allowed by ACL", ""},
      {"missing url", dashboard, R"({"cmd":"open_external","args":{}})", false,
       "invalid args `url` for command `open_external`: command open_external missing required key url",
       ""},
      {"url of the wrong type", dashboard, R"({"cmd":"remember_page","args":{"url":5}})", false,
       "invalid args `url` for command `remember_page`: invalid type: number, expected a string",
       ""},
      {"count 4294967295", dashboard, R"({"cmd":"set_badge","args":{"count":4294967295}})", true,
       "null", "set_badge 4294967295"},
      {"count 4294967296", dashboard, R"({"cmd":"set_badge","args":{"count":4294967296}})", false,
       "invalid args `count` for command `set_badge`: invalid value: integer `4294967296`, expected u32",
       ""},
      {"count -1", dashboard, R"({"cmd":"set_badge","args":{"count":-1}})", false,
       "invalid args `count` for command `set_badge`: invalid value: integer `-1`, expected u32",
       ""},
      {"count 3.5", dashboard, R"({"cmd":"set_badge","args":{"count":3.5}})", false,
       "invalid args `count` for command `set_badge`: invalid type: floating point `3.5`, expected u32",
       ""},
      {"count 1e3 is refused although whole", dashboard,
       R"({"cmd":"set_badge","args":{"count":1e3}})", false,
       "invalid args `count` for command `set_badge`: invalid type: floating point `1000.0`, expected u32",
       ""},
      {"count as text", dashboard, R"({"cmd":"set_badge","args":{"count":"7"}})", false,
       "invalid args `count` for command `set_badge`: invalid type: string, expected u32", ""},
      {"missing count", dashboard, R"({"cmd":"set_badge","args":{}})", false,
       "invalid args `count` for command `set_badge`: command set_badge missing required key count",
       ""},
      {"notice object with extra key", dashboard,
       R"({"cmd":"notify","args":{"notice":{"title":"T","body":"B","icon":"x"}}})", true, "null",
       "notify T|B"},
      // Lone surrogates (text cut inside an emoji) become U+FFFD; a pair stays a character.
      {"lone high surrogate in a title", dashboard,
       R"({"cmd":"notify","args":{"notice":{"title":"cut \ud83d","body":"\ude00 x"}}})", true,
       "null", "notify cut \xEF\xBF\xBD|\xEF\xBF\xBD x"},
      {"surrogate pair kept", dashboard,
       R"({"cmd":"notify","args":{"notice":{"title":"\ud83d\ude00","body":"\\ud83d"}}})", true,
       "null", "notify \xF0\x9F\x98\x80|\\ud83d"},
      {"notice without body", dashboard, R"({"cmd":"notify","args":{"notice":{"title":"T"}}})",
       true, "null", "notify T|<null>"},
      {"notice with null body", dashboard,
       R"({"cmd":"notify","args":{"notice":{"title":"T","body":null}}})", true, "null",
       "notify T|<null>"},
      {"notice array form", dashboard, R"({"cmd":"notify","args":{"notice":["T",null]}})", true,
       "null", "notify T|<null>"},
      {"notice array of three", dashboard, R"({"cmd":"notify","args":{"notice":["T","B","C"]}})",
       false,
       "invalid args `notice` for command `notify`: invalid length 3, expected struct Notice with 2 elements",
       ""},
      {"notice without title", dashboard, R"({"cmd":"notify","args":{"notice":{"body":"B"}}})",
       false, "invalid args `notice` for command `notify`: missing field `title`", ""},
      {"notice title of the wrong type", dashboard,
       R"({"cmd":"notify","args":{"notice":{"title":1}}})", false,
       "invalid args `notice` for command `notify`: invalid type: number, expected a string", ""},
      {"missing notice", dashboard, R"({"cmd":"notify","args":{}})", false,
       "invalid args `notice` for command `notify`: command notify missing required key notice",
       ""},
      {"not JSON", dashboard, "{nope", false, "Command  not allowed by ACL", ""},
      {"no command name", dashboard, R"({"args":{}})", false, "Command  not allowed by ACL", ""},
      {"args not an object", dashboard, R"({"cmd":"set_badge","args":[1]})", false,
       "invalid args for command `set_badge`: invalid type: array, expected a map", ""},
  };
  for (const auto& c : cases) {
    // New for each row, so calls holds the effect of this message alone. It is declared before the
    // bridge, which is built on it and must not outlive it.
    RecordingCommands commands;
    CommandBridge bridge(*url::UrlPattern::parse("https://dash.example/*"), commands);
    const PageAnswer answer = bridge.handle(c.caller, c.message);
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_EQ(answer.payload, c.payload) << c.name;
    // An empty call stands for an empty list, not for a list holding one empty string.
    EXPECT_EQ(commands.calls,
              c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.name;
  }
}

// One recorder serves all the messages, so a single check at the end covers them together.
TEST(CommandBridge, OversizedAndHostileMessagesNeverReachACommand) {
  RecordingCommands commands;
  CommandBridge bridge(*url::UrlPattern::parse("https://dash.example/*"), commands);
  // The filler alone is max_message_bytes long, so the JSON around it takes the message over that
  // size. With a short url the same message is accepted from the dashboard, which leaves the
  // length as the reason for refusal.
  const std::string huge =
      R"({"cmd":"remember_page","args":{"url":")" + std::string(max_message_bytes, 'a') + "\"}}";
  EXPECT_FALSE(bridge.handle(dashboard, huge).ok);
  // Brackets that are opened and never closed, so this is not valid JSON at any depth.
  EXPECT_FALSE(bridge.handle(dashboard, std::string(100000, '[')).ok);
  // Well formed but 100,000 deep: parsed and freed without recursion, then refused.
  const std::string deep =
      R"({"cmd":"notify","args":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(bridge.handle(dashboard, deep).ok);
  // The title holds a raw 0xFF byte, which never occurs in UTF-8; the rest is a notice the
  // dashboard may send.
  EXPECT_FALSE(
      bridge.handle(dashboard, "{\"cmd\":\"notify\",\"args\":{\"notice\":{\"title\":\"\xff\"}}}")
          .ok);
  // The message is one the dashboard may send, but the caller's address does not parse, so it
  // cannot match an allowed origin.
  EXPECT_FALSE(
      bridge.handle({"main", true, "not a url"}, R"({"cmd":"set_badge","args":{"count":1}})").ok);
  // Checked last, after every refusal above: an answer that is not ok would not by itself prove
  // that no command ran.
  EXPECT_TRUE(commands.calls.empty());
}

}  // namespace
}  // namespace orvanta
