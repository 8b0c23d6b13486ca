/*
 * Pins how a reading direction is derived from UTF-8 text and then given to it. The classifier
 * passes over characters without a strong direction and answers with the first that has one; the
 * marking function compares that answer with the direction wanted and prepends an invisible mark
 * where they differ; the menu function asks the same question along a list of labels. The tests
 * walk tables whose rows carry a label, streamed on failure to tell which row broke.
 */
#include "base/text_direction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvanta {
namespace {

using enum TextDirection;

TEST(TextDirection, TheFirstStrongCharacterDecides) {
  struct Case {
    const char* what;
    std::string text;
    TextDirection expected;
  };
  // Rows that mix characters put the one under test first, so the answer shows whether it was
  // skipped. In the Arabic-Indic digits row both digits are passed over and "a" decides, giving
  // left_to_right; had the digits counted as Arabic letters, the row would fail.
  const std::vector<Case> cases = {
      {"empty", "", neutral},
      {"digits, punctuation and spaces", " 12.5% (3) - !", neutral},
      {"Latin", "Orvanta Studio", left_to_right},
      {"Arabic", "إنهاء", right_to_left},
      {"Latin before Arabic", "Orvanta Studio يعمل في الخلفية", left_to_right},
      {"Arabic before Latin", "فتح Orvanta Studio", right_to_left},
      {"digits before Arabic", "12 رسالة", right_to_left},
      {"Arabic-Indic digits decide nothing", "\u0663\u0664 abc", left_to_right},
      {"extended Arabic-Indic digits decide nothing", "\u06F3 abc", left_to_right},
      {"Arabic combining marks decide nothing", "\u064B\u0670x", left_to_right},
      {"Hebrew", "שלום", right_to_left},
      {"Hebrew points decide nothing", "\u05B0a", left_to_right},
      {"Syriac", "\u0710", right_to_left},
      {"Thaana", "\u0780", right_to_left},
      {"N'Ko", "\u07CA", right_to_left},
      {"Samaritan", "\u0800", right_to_left},
      {"Mandaic", "\u0840", right_to_left},
      {"Arabic extended-A", "\u08A0", right_to_left},
      {"Arabic presentation forms A", "\uFB50", right_to_left},
      {"Arabic presentation forms B", "\uFEFB", right_to_left},
      {"Hebrew presentation forms", "\uFB1D", right_to_left},
      {"Adlam, beyond the first plane", "\U0001E900", right_to_left},
      {"right-to-left mark", "\u200FOrvanta", right_to_left},
      {"left-to-right mark", "\u200E\u0627", left_to_right},
      {"Latin-1 letter", "\u00E9\u0627", left_to_right},
      {"Latin-1 signs", "\u00D7\u00A9\u0627", right_to_left},
      {"Cyrillic", "\u0416", left_to_right},
      {"CJK", "\u4E2D", left_to_right},
      {"symbols, arrows and emoji", "\u2192\u2605\U0001F600\u0627", right_to_left},
      {"an ill-formed byte is no letter", "\xFF\u0627", right_to_left},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_strong_direction(c.text), c.expected) << c.what;
    // The yes-or-no form has no third answer, so a neutral text must come out false, just like a
    // left-to-right one.
    EXPECT_EQ(reads_right_to_left(c.text), c.expected == right_to_left) << c.what;
  }
}

TEST(TextDirection, AMarkGoesInFrontOnlyWhereTheTextWouldRunTheOtherWay) {
  struct Case {
    const char* what;
    std::string text;
    // The direction asked for, not the one the text has.
    TextDirection direction;
    std::string expected;
  };
  // "Orvanta يعمل" is found left_to_right by its "O", so asking for right_to_left prepends U+200F.
  // "123" is neutral, which also differs from the wanted direction, so it is marked too.
  const std::vector<Case> cases = {
      {"Arabic sentence opening with the Latin name", "Orvanta يعمل", right_to_left,
       "\u200FOrvanta يعمل"},
      {"already right to left", "فتح Orvanta", right_to_left, "فتح Orvanta"},
      {"neutral text is given the direction", "123", right_to_left,
       "\u200F"
       "123"},
      {"left to right in an Arabic frame", "يعمل Orvanta", left_to_right, "\u200Eيعمل Orvanta"},
      {"neutral asks for nothing", "Orvanta يعمل", neutral, "Orvanta يعمل"},
      {"empty", "", neutral, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_paragraph_direction(c.text, c.direction), c.expected) << c.what;
  }
  // Marking twice adds nothing: the mark is the first strong character now.
  const std::string once = with_paragraph_direction("Orvanta يعمل", right_to_left);
  EXPECT_EQ(with_paragraph_direction(once, right_to_left), once);
}

TEST(TextDirection, AMenuReadsAsItsFirstLabelWithADirection) {
  using enum TextDirection;
  using Kind = TrayMenuItem::Kind;
  const TrayMenuItem separator{Kind::separator, "", "", false};
  struct Case {
    const char* what;
    std::vector<TrayMenuItem> items;
    TextDirection expected;
  };
  // In the second row the separator and "42" are both neutral, so "Open" decides and the Arabic
  // label after it no longer matters.
  const Case cases[] = {
      {"Arabic menu",
       {{Kind::plain, "open", "فتح Orvanta Studio"}, separator, {Kind::plain, "quit", "إنهاء"}},
       right_to_left},
      {"a separator and a number first decide nothing",
       {separator,
        {Kind::plain, "n", "42"},
        {Kind::plain, "open", "Open"},
        {Kind::plain, "quit", "إنهاء"}},
       left_to_right},
      {"nothing strong", {separator, {Kind::plain, "n", "42"}}, neutral},
      {"empty", {}, neutral},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_direction(c.items), c.expected) << c.what;
}

}  // namespace
}  // namespace orvanta
