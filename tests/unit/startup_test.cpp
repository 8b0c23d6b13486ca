/*
 * Checks the values a start is built from, namely the production address, the hidden flag, the
 * settings and the main window's specification, along with the text helpers for trimming, UTF-8
 * validation and placeholder replacement. The tests call these functions directly and share no
 * state. Near misses stand beside valid input, so the rules are pinned by what they refuse too.
 */
#include <gtest/gtest.h>

#include "app/main_window_spec.h"
#include "base/settings.h"
#include "app/startup.h"
#include "base/text.h"

namespace orvanta {
namespace {

// Only a scheme, a host and an optional port pass; even a lone trailing slash is refused as a
// path.
TEST(Startup, ProductionUrlMustBeAnHttpsOrigin) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"https://dash.example", true},
      {"https://dash.example:8443", true},
      {"https://127.0.0.1:8443", true},
      {"https://dash.example/", false},
      {"https://dash.example/app", false},
      {"http://dash.example", false},
      {"https://dash.example?x=1", false},
      {"https://user@dash.example", false},
      {"dash.example", false},
      {"", false},
  };
  for (const auto& [text, ok] : cases) {
    auto parsed = parse_production_url(text);
    EXPECT_EQ(parsed.has_value(), ok) << text;
    if (!parsed) {
      EXPECT_TRUE(parsed.error().message.starts_with("production url")) << text;
    }
  }
}

TEST(Startup, HiddenFlagIsExact) {
  using Args = std::vector<std::string>;
  // The flag counts at any position, including the first, where the program's path usually stands.
  EXPECT_TRUE(is_hidden_start(Args{"/opt/orvanta", "--hidden"}));
  EXPECT_TRUE(is_hidden_start(Args{"--hidden"}));
  EXPECT_TRUE(is_hidden_start(Args{"/opt/orvanta", "x", "--hidden", "y"}));
  for (const char* near :
       {"--Hidden", "-hidden", "---hidden", "--hidden=1", "--hidden ", "hidden"}) {
    EXPECT_FALSE(is_hidden_start(Args{"/opt/orvanta", near})) << near;
  }
}

TEST(Startup, SettingsAndMainWindow) {
  auto settings = build_settings();
  ASSERT_TRUE(settings) << settings.error().message;
  EXPECT_EQ(settings->version, "0.1.6");
  EXPECT_EQ(settings->identifier, "art.velkaro.studio");
  // The expected address is derived from the configured origin, so this check holds when the
  // production URL changes.
  EXPECT_EQ(settings->update_endpoint,
            std::string(settings->production_url.origin()) + "/desktop-updates/latest.json");
  // Joining the text relies on href() ending in a slash, so that x/y?z becomes a path with a query
  // below the origin.
  EXPECT_TRUE(
      settings->main_scope.matches(*url::Url::parse(settings->production_url.href() + "x/y?z")));

  const auto shown = main_window_spec(false);
  EXPECT_EQ(shown.label, "main");
  EXPECT_EQ(shown.title, "Orvanta Studio");
  EXPECT_EQ(std::tie(shown.width, shown.height, shown.min_width, shown.min_height),
            std::make_tuple(1320u, 840u, 980u, 620u));
  EXPECT_EQ(shown.background_rgba, 0x161618FFu);
  EXPECT_TRUE(shown.visible);
  EXPECT_EQ(shown.start_page, "index.html");
  EXPECT_FALSE(shown.page_script.empty());
  EXPECT_FALSE(main_window_spec(true).visible);
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  // C2 A0 is the no-break space and E3 80 80 the ideographic space; both are trimmed at the ends,
  // while the space between x and y stays.
  EXPECT_EQ(trim_unicode_whitespace(" \t\r\n\xC2\xA0x y\xE3\x80\x80"), "x y");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8B"
                                    "x"),
            "\xE2\x80\x8B"
            "x");  // ZWSP is not space
  EXPECT_EQ(trim_unicode_whitespace("   "), "");
  EXPECT_TRUE(is_valid_utf8("\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

// Replacement is a single pass: inserted text is not searched again, so a value of @X@@X@ does not
// grow without end. An empty placeholder leaves the text alone.
TEST(Text, ReplacesEveryPlaceholderOnce) {
  struct Case {
    std::string text, placeholder, value, expected;
  };
  const Case cases[] = {
      {"a@X@b@X@", "@X@", "1", "a1b1"},
      {"@X@", "@X@", "@X@@X@", "@X@@X@"},  // a value holding the placeholder stays as it is
      {"abc", "", "x", "abc"},
      {"abc", "@X@", "x", "abc"},
  };
  // Each case is copied because replace_all edits its first argument in place and the table is
  // const.
  for (auto c : cases) {
    replace_all(c.text, c.placeholder, c.value);
    EXPECT_EQ(c.text, c.expected) << c.placeholder << " -> " << c.value;
  }
}

}  // namespace
}  // namespace orvanta
