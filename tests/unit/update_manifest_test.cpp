/*
 * Pins how the JSON text of an update manifest becomes typed data, or one error with a readable
 * message. A manifest offers either one package for all targets or a map of packages by target
 * key, and the reader fills the matching side and leaves the other empty. Addresses and versions
 * are kept in their parsed form, so later steps do not work on the raw text. The refusals share
 * one error code and are told apart by a part of their message.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace orvanta::update {
namespace {

TEST(UpdateManifest, ReadsValidManifests) {
  // The "extra" member is there to be ignored: unknown members do not make a manifest invalid. The
  // leading "v" of the version is dropped on reading.
  auto top = read_manifest(R"({"version":"v2.0.0","notes":"n","pub_date":"2024-05-01T12:00:00Z",
                              "url":"https://e.test/p.deb","signature":"c2ln","extra":[1,2]})");
  ASSERT_TRUE(top) << top.error().message;
  EXPECT_EQ(top->version.to_string(), "2.0.0");
  EXPECT_EQ(top->notes, "n");
  EXPECT_EQ(top->pub_date, "2024-05-01T12:00:00Z");
  ASSERT_TRUE(top->everywhere);
  EXPECT_EQ(top->everywhere->url, "https://e.test/p.deb");
  EXPECT_EQ(top->everywhere->signature, "c2ln");
  EXPECT_FALSE(top->platforms);

  // "name" is the other spelling of "version"; with "platforms", the top-level pair is ignored.
  auto per_target = read_manifest(R"({"name":"1.4.0","url":"https://e.test/top","signature":"top",
      "platforms":{"linux-x86_64":{"url":"https://e.test/l","signature":"s1","size":3},
                   "windows-x86_64-nsis":{"url":"https://e.test/w","signature":"s2"}}})");
  ASSERT_TRUE(per_target) << per_target.error().message;
  EXPECT_EQ(per_target->version.to_string(), "1.4.0");
  // The top-level pair is valid here and still left out, so a caller cannot fall back to it when
  // its own key is missing.
  EXPECT_FALSE(per_target->everywhere);
  ASSERT_TRUE(per_target->platforms);
  // Both entries are kept, whatever system the test runs on; choosing between them is left to the
  // caller.
  EXPECT_EQ(per_target->platforms->size(), 2u);
  EXPECT_EQ(per_target->platforms->at("linux-x86_64").url, "https://e.test/l");
}

TEST(UpdateManifest, KeepsUrlsAsTheParserSerialisesThem) {
  // What the URL parser forgives must not reach the HTTP client in its raw form (found by
  // fuzzing: a leading space passed the https check and was then fetched as written).
  const std::pair<const char*, const char*> cases[] = {
      {" https://e.test/p.deb", "https://e.test/p.deb"},
      {"https://e.test/a\\tb\\n.deb ",
       "https://e.test/ab.deb"},  // JSON escapes for a tab and a line feed
      {"https:e.test/p", "https://e.test/p"},
      {"HTTPS://E.TEST:443/p", "https://e.test/p"},
  };
  for (const auto& [written, kept] : cases) {
    // The text goes between the quotes unescaped, so a "\\t" in the table reaches the JSON parser
    // as the escape \t and the URL parser as a real tab.
    auto manifest = read_manifest(std::string(R"({"version":"1.0.0","url":")") + written +
                                  R"(","signature":"s"})");
    ASSERT_TRUE(manifest) << written;
    // The parser repairs more than blanks: "https:e.test/p" gains its slashes, while the host is
    // lowercased and the default port 443 dropped.
    EXPECT_EQ(manifest->everywhere->url, kept) << written;
  }
}

TEST(UpdateManifest, RefusesMalformedManifests) {
  struct Case {
    const char* name;
    const char* json;
    const char* message_part;
  };
  // Each row spoils one thing in an otherwise acceptable manifest, so the message can be tied to
  // it. 2023-02-29 has the right shape but 2023 is no leap year, so the date must be checked
  // against the calendar too; "v01.2.3" fails for its leading zero, not for the "v".
  const Case cases[] = {
      {"not JSON", R"({"version":"1.0.0",)", "not valid JSON"},
      {"empty body", "", "not valid JSON"},
      {"not an object", R"(["1.0.0"])", "not a JSON object"},
      {"no version", R"({"url":"https://e.test/p","signature":"s"})", "no \"version\""},
      {"version not a string", R"({"version":2,"url":"https://e.test/p","signature":"s"})",
       "not a string"},
      {"version not semver", R"({"version":"1.2","url":"https://e.test/p","signature":"s"})",
       "semantic version"},
      {"version with leading zero",
       R"({"version":"v01.2.3","url":"https://e.test/p","signature":"s"})", "semantic version"},
      {"pub_date not RFC 3339",
       R"({"version":"1.0.0","pub_date":"2024-05-01 12:00:00","url":"https://e.test/p","signature":"s"})",
       "pub_date"},
      {"pub_date impossible day",
       R"({"version":"1.0.0","pub_date":"2023-02-29T00:00:00Z","url":"https://e.test/p","signature":"s"})",
       "pub_date"},
      {"no url without platforms", R"({"version":"1.0.0","signature":"s"})", "no \"url\""},
      {"no signature without platforms", R"({"version":"1.0.0","url":"https://e.test/p"})",
       "no \"signature\""},
      {"top-level url invalid", R"({"version":"1.0.0","url":"not a url","signature":"s"})",
       "invalid \"url\""},
      {"platforms not an object", R"({"version":"1.0.0","platforms":[]})",
       "\"platforms\" is not an object"},
      {"platform entry not an object", R"({"version":"1.0.0","platforms":{"linux-x86_64":"x"}})",
       "is not an object"},
      {"platform entry without url",
       R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})", "no \"url\""},
      {"platform entry without signature",
       R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://e.test/p"}}})",
       "no \"signature\""},
      // Any bad entry spoils the manifest, even one for another target.
      {"other target's url invalid",
       R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://e.test/p","signature":"s"},
                                          "darwin-aarch64":{"url":"::","signature":"s"}}})",
       "invalid \"url\""},
      {"signature not a string", R"({"version":"1.0.0","url":"https://e.test/p","signature":{}})",
       "not a string"},
  };
  for (const auto& c : cases) {
    auto manifest = read_manifest(c.json);
    ASSERT_FALSE(manifest) << c.name;
    EXPECT_EQ(manifest.error().code, "manifest") << c.name;
    // The code is the same for every row, so this part of the message is what shows that the
    // manifest failed for the intended reason.
    EXPECT_NE(manifest.error().message.find(c.message_part), std::string::npos)
        << c.name << ": " << manifest.error().message;
  }
}

TEST(UpdateManifest, QuotesHostileTextInErrors) {
  // The doubled backslash leaves the escape to the JSON parser. A raw control byte would make the
  // text invalid JSON, and the version would never be reached and quoted.
  auto manifest = read_manifest("{\"version\":\"\\u001b[31m" + std::string(500, 'x') + "\"}");
  ASSERT_FALSE(manifest);
  // An escape byte copied into the message could steer a terminal that prints it.
  EXPECT_EQ(manifest.error().message.find('\x1b'), std::string::npos);
  // The version alone is over 500 characters, so a message below 200 proves that the quoted text
  // is cut.
  EXPECT_LT(manifest.error().message.size(), 200u);
}

}  // namespace
}  // namespace orvanta::update
