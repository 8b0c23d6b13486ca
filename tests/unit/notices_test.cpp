// notify: the focus rule, the limits in code points and what reaches the facility.
#include "attention/notices.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace orvanta {
namespace {

using testing::FakeNotifier;
using testing::FakeWindowShell;
using testing::Journal;

// Counts units, not bytes: repeat(ba, 120) is 240 bytes but 120 code points, so a limit applied to
// bytes would fail the Arabic rows.
std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

const std::string ba = "\u0628";  // Arabic letter beh: two bytes, one code point

// The loop below turns each value into the state of the window "main"; no_window means that none
// is added to the shell.
enum class Focus { unfocused, focused, query_fails, no_window };

struct Case {
  const char* name;
  Focus focus;
  Notice notice;
  std::optional<Notification> shown;  // nothing when no notification is expected
};

TEST(NoticesTest, ShowsWhileUnfocusedWithinTheLimits) {
  // Rows of 120 and 121 letters pin the edge of the title limit; the body has its own limit of
  // 300. In the row of invalid bytes, the cut-off sequence E2 82 becomes one replacement
  // character, not two.
  const Case cases[] = {
      {"unfocused",
       Focus::unfocused,
       {"New message", "Hello"},
       Notification{"New message", "Hello"}},
      {"focused_shows_nothing", Focus::focused, {"New message", "Hello"}, std::nullopt},
      {"focus_query_fails_counts_as_unfocused",
       Focus::query_fails,
       {"T", "B"},
       Notification{"T", "B"}},
      {"no_main_window", Focus::no_window, {"T", "B"}, std::nullopt},
      {"null_body", Focus::unfocused, {"T", std::nullopt}, Notification{"T", std::nullopt}},
      {"white_space_body_is_dropped",
       Focus::unfocused,
       {"T", " \n\t\r\u00A0\u3000 "},
       Notification{"T", std::nullopt}},
      {"leading_space_is_kept", Focus::unfocused, {"T", "  hi "}, Notification{"T", "  hi "}},
      {"empty_title", Focus::unfocused, {"", "B"}, Notification{"", "B"}},
      {"title_cut_to_120",
       Focus::unfocused,
       {repeat("a", 200), std::nullopt},
       Notification{repeat("a", 120), std::nullopt}},
      {"arabic_title_of_120_whole",
       Focus::unfocused,
       {repeat(ba, 120), std::nullopt},
       Notification{repeat(ba, 120), std::nullopt}},
      {"arabic_title_cut_by_letters",
       Focus::unfocused,
       {repeat(ba, 121), std::nullopt},
       Notification{repeat(ba, 120), std::nullopt}},
      {"body_cut_to_300",
       Focus::unfocused,
       {"T", repeat(ba, 1000)},
       Notification{"T", repeat(ba, 300)}},
      {"four_byte_letters_counted_once",
       Focus::unfocused,
       {repeat("\U0001F600", 130), std::nullopt},
       Notification{repeat("\U0001F600", 120), std::nullopt}},
      {"invalid_bytes_become_replacement",
       Focus::unfocused,
       {"a\xFF"
        "b\xC3",
        "\xE2\x82 x"},
       Notification{"a\uFFFDb\uFFFD", "\uFFFD x"}},
      {"markup_is_passed_as_sent",
       Focus::unfocused,
       {"<b>T</b>", "a & <i>b</i>"},
       Notification{"<b>T</b>", "a & <i>b</i>"}},
  };
  for (const Case& c : cases) {
    // Both fakes write to this one journal, so it keeps the order of calls across the shell and
    // the notifier. A new one for each row keeps rows apart.
    Journal journal;
    FakeWindowShell shell(journal);
    FakeNotifier notifier(journal);
    if (c.focus != Focus::no_window) {
      auto& window = shell.add_window("main");
      // For query_fails this is false as well, so that row differs from the unfocused one only in
      // the flag set next.
      window.focused = c.focus == Focus::focused;
      window.focus_query_fails = c.focus == Focus::query_fails;
    }
    Notices(shell, notifier).notify(c.notice);

    // An empty journal rules out the attention request as well as the notification. The continue
    // is needed because c.shown is dereferenced below.
    if (!c.shown) {
      EXPECT_TRUE(journal.empty()) << c.name;
      continue;
    }
    // Must be an ASSERT: the next lines read shown[0], which does not exist if nothing was shown.
    ASSERT_EQ(notifier.shown.size(), 1u) << c.name;
    EXPECT_EQ(notifier.shown[0].title, c.shown->title) << c.name;
    EXPECT_EQ(notifier.shown[0].body, c.shown->body) << c.name;
    // The last entry, so attention is asked for after the notification.
    EXPECT_EQ(journal.back(), "window.main attention") << c.name;
  }
}

TEST(NoticesTest, AttentionIsRequestedEvenWhenTheNotificationFails) {
  Journal journal;
  FakeWindowShell shell(journal);
  FakeNotifier notifier(journal);
  notifier.fails = true;
  shell.add_window("main").fail_attention = true;
  Notices notices(shell, notifier);
  notices.notify({"one", std::nullopt});
  notices.notify({"two", std::nullopt});  // nothing is merged or throttled
  // Both fakes are set to fail, yet their entries are expected: the journal holds the calls made,
  // not the calls that succeeded.
  EXPECT_EQ(journal, (Journal{"notify one", "window.main attention", "notify two",
                              "window.main attention"}));
}

}  // namespace
}  // namespace orvanta
