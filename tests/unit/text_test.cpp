/*
 * Pins the conversions between UTF-8, code points and UTF-16, and what they do with ill-formed
 * input. Two small helpers run the single-character decoder and encoder over whole strings, so the
 * string-level functions can be checked against them as well as against literal bytes. The
 * `replace` policy puts U+FFFD where something cannot be read or written, while `reject` answers
 * with nothing and leaves the output alone. The rows sit mostly at the edges of the encoding,
 * where the length of a sequence or its validity changes.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Also the marker by which the decoding test tells ill-formed rows, so a row whose valid input
// really contains U+FFFD would be taken for an ill-formed one.
constexpr char32_t fffd = 0xFFFD;

// Every character the decoder reads, with ill-formed sequences replaced.
std::u32string decoded(std::string_view bytes) {
  std::u32string out;
  // The step is the decoder's own length, so an ill-formed byte has to report at least 1 or this
  // loop would never end.
  for (std::size_t i = 0; i < bytes.size();) {
    // Dereferenced below without a check: under `replace` the decoder has to answer for any index
    // inside the text.
    const auto c = decode_utf8(bytes, i, IllFormed::replace);
    out += c->code_point;
    i += c->length;
  }
  return out;
}

std::string encoded(std::u32string_view code_points) {
  std::string out;
  for (char32_t c : code_points) append_utf8(out, c, IllFormed::replace);
  return out;
}

struct DecodeCase {
  const char* what;
  // Filled from plain literals, which end at the first zero byte, so a row cannot test U+0000 this
  // way.
  std::string bytes;
  std::u32string expected;  // an ill-formed sequence is one U+FFFD per maximal subpart
};

TEST(Text, DecodesWellFormedUtf8AndReplacesEachMaximalSubpart) {
  // A maximal subpart is the longest start of a sequence that could still have become valid.
  // "\xF0\x9F\x98" lacks only its last byte and gives one U+FFFD, while in "\xE0\x80\xAF" the 80
  // cannot follow E0, so each of the three bytes gives its own. Some literals are split because a
  // hex escape takes in every hex digit after it: "\x80b" would be one escape.
  const std::vector<DecodeCase> cases = {
      {"empty", "", U""},
      {"one byte", "A\x7F", {0x41, 0x7F}},
      {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", {0x80, 0x7FF}},
      {"three bytes, lowest and highest", "\xE0\xA0\x80\xEF\xBF\xBF", {0x800, 0xFFFF}},
      {"three bytes around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}},
      {"four bytes, lowest and highest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {0x10000, 0x10FFFF}},
      {"overlong two bytes", "\xC0\xAF", {fffd, fffd}},
      {"overlong two bytes, highest", "\xC1\xBF", {fffd, fffd}},
      {"overlong three bytes", "\xE0\x80\xAF", {fffd, fffd, fffd}},
      {"overlong four bytes", "\xF0\x80\x80\xAF", {fffd, fffd, fffd, fffd}},
      {"high surrogate", "\xED\xA0\x80", {fffd, fffd, fffd}},
      {"low surrogate", "\xED\xBF\xBF", {fffd, fffd, fffd}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {fffd, fffd, fffd, fffd}},
      {"lead byte past F4", "\xF5\x80\x80\x80", {fffd, fffd, fffd, fffd}},
      {"bytes never used", "\xFE\xFF", {fffd, fffd}},
      {"a continuation alone",
       "a\x80"
       "b",
       {0x61, fffd, 0x62}},
      {"truncated two bytes at the end", "a\xC3", {0x61, fffd}},
      {"truncated three bytes at the end", "\xE2\x82", {fffd}},
      {"truncated four bytes at the end", "\xF0\x9F\x98", {fffd}},
      {"truncated before a character", "\xF0\x9F\xE2\x82\xAC", {fffd, 0x20AC}},
      {"truncated before ASCII",
       "\xE2\x82"
       "A",
       {fffd, 0x41}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decoded(c.bytes), c.expected) << c.what;
    const bool well_formed = c.expected.find(fffd) == std::u32string::npos;
    EXPECT_EQ(is_valid_utf8(c.bytes), well_formed) << c.what;
    // The repair is the decoder's reading written back by the encoder; well-formed text stays
    // byte for byte, and so does it through UTF-16 and back.
    EXPECT_EQ(to_valid_utf8(c.bytes), encoded(c.expected)) << c.what;
    if (well_formed) {
      EXPECT_EQ(to_valid_utf8(c.bytes), c.bytes) << c.what;
    }
    // Holds for ill-formed rows too: each U+FFFD made on the way to UTF-16 is an ordinary unit on
    // the way back, so the round trip ends at the same repair.
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(c.bytes)), to_valid_utf8(c.bytes)) << c.what;
  }
}

TEST(Text, RejectingDecoderAnswersNothingWhereTheSequenceIsIllFormed) {
  // D9 gives its low five bits and 85 its low six: 0x19 << 6 is 0x640, plus 5 is 0x645.
  EXPECT_EQ(decode_utf8("\xD9\x85", 0, IllFormed::reject)->code_point, 0x645u);
  EXPECT_EQ(decode_utf8("\xD9\x85", 0, IllFormed::reject)->length, 2u);
  EXPECT_FALSE(decode_utf8("\xC0\xAF", 0, IllFormed::reject));
  EXPECT_FALSE(decode_utf8("\xF0\x9F\x98", 0, IllFormed::reject));
  // The length counts input bytes consumed. The whole truncated sequence is one subpart, so the
  // caller moves on by 3.
  EXPECT_EQ(decode_utf8("\xF0\x9F\x98", 0, IllFormed::replace)->length, 3u);
  EXPECT_EQ(decode_utf8("a\xF0\x9F\x98\x80", 1, IllFormed::reject)->code_point, 0x1F600u);
}

TEST(Text, EncodesScalarValuesOnly) {
  // The rows stand on both sides of each change in length (7F/80, 7FF/800, FFFF/10000), at the two
  // ends of the surrogate range and just past U+10FFFF.
  const struct {
    char32_t code_point;
    std::string expected;  // under `replace`
    bool encodable;        // what `reject` answers
  } cases[] = {
      {0x0, std::string(1, '\0'), true},
      {0x7F, "\x7F", true},
      {0x80, "\xC2\x80", true},
      {0x7FF, "\xDF\xBF", true},
      {0x800, "\xE0\xA0\x80", true},
      {0xFFFF, "\xEF\xBF\xBF", true},
      {0x10000, "\xF0\x90\x80\x80", true},
      {0x10FFFF, "\xF4\x8F\xBF\xBF", true},
      {0xD800, "\xEF\xBF\xBD", false},
      {0xDFFF, "\xEF\xBF\xBD", false},
      {0x110000, "\xEF\xBF\xBD", false},
  };
  for (const auto& c : cases) {
    // Cast to an integer because C++20 deletes the narrow stream operator for char32_t.
    const auto what = static_cast<std::uint32_t>(c.code_point);
    // The leading "x" shows that encoding appends to the string instead of overwriting it.
    std::string replaced = "x";
    EXPECT_TRUE(append_utf8(replaced, c.code_point, IllFormed::replace));
    EXPECT_EQ(replaced, "x" + c.expected) << std::hex << what;
    std::string rejected = "x";
    EXPECT_EQ(append_utf8(rejected, c.code_point, IllFormed::reject), c.encodable)
        << std::hex << what;
    // A refusal must not leave part of a sequence behind: the string is still just "x".
    EXPECT_EQ(rejected, c.encodable ? replaced : "x") << std::hex << what;
  }
}

TEST(Text, Utf16ToUtf8PairsSurrogatesAndReplacesUnpairedOnes) {
  const struct {
    const char* what;
    std::u16string units;
    std::string expected;
  } cases[] = {
      {"empty", u"", ""},
      {"BMP", u"a\u0645\uFFFF", "a\xD9\x85\xEF\xBF\xBF"},
      {"a pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"highest pair", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
      {"high alone at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
      {"high before a letter",
       u"\xD83D"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {"low alone",
       u"\xDE00"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {"low then high", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"two highs then a low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  // For the pair D83D DE00 the low ten bits are 0x3D and 0x200, so 0x10000 + (0x3D << 10) + 0x200
  // is 0x1F600. With two highs before a low, only the second high pairs and the first is replaced
  // alone.
  for (const auto& c : cases) EXPECT_EQ(utf16_to_utf8(c.units), c.expected) << c.what;
  // The tail ED A0 80 spells a surrogate in UTF-8. It must not pass through as the unit D800; its
  // three bytes become three U+FFFD.
  EXPECT_EQ(utf8_to_utf16("a\xF0\x9F\x98\x80\xED\xA0\x80"),
            (std::u16string{u'a', 0xD83D, 0xDE00, 0xFFFD, 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace orvanta
