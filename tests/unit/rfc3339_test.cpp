/*
 * Runs parse_rfc3339 over one table of texts, each with a verdict and, where accepted, the
 * expected Unix seconds and nanoseconds. A single loop compares the verdict first and looks at the
 * numbers only when a value came back. The rows cover offsets, fractions, leap seconds, calendar
 * limits and the exact shape of the text.
 */
#include "update/rfc3339.h"

#include <gtest/gtest.h>

namespace orvanta::update {
namespace {

TEST(Rfc3339, AcceptsTheDateTimeProductionOnly) {
  struct Case {
    const char* text;
    bool valid;
    // Rejected rows keep these defaults, which are then not compared; accepted rows at a whole
    // second rely on nanos being 0.
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;
  };
  // Seconds count in UTC, so 16:39:57-08:00 is 00:39:57 on the next day. Before 1970 the fraction
  // still runs forward from the lower second: -1041337173 goes with 870000000. An accepted second
  // 60 is held at the last nanosecond of second 59.
  const Case cases[] = {
      {"1985-04-12T23:20:50.52Z", true, 482196050, 520000000},
      {"1996-12-19T16:39:57-08:00", true, 851042397},
      {"1937-01-01T12:00:27.87+00:20", true, -1041337173, 870000000},
      {"2024-02-29t10:00:00z", true, 1709200800},  // lower-case separators
      {"2000-02-29T00:00:00Z", true, 951782400},
      {"1969-12-31T23:59:59-00:00", true, -1},  // "-00:00": offset unknown, still UTC
      {"0001-01-01T00:00:00Z", true, -62135596800},
      {"9999-12-31T23:59:59Z", true, 253402300799},
      {"2024-01-01T00:00:00.1234567891Z", true, 1704067200, 123456789},  // past 9 digits dropped
      // Leap seconds: only in the last minute of a month, in UTC.
      {"1990-12-31T23:59:60Z", true, 662687999, 999999999},
      {"1990-12-31T15:59:60-08:00", true, 662687999, 999999999},
      {"2017-01-01T00:59:60+01:00", true, 1483228799, 999999999},
      {"2016-12-31T23:59:60+01:00", false},
      {"2024-06-15T23:59:60Z", false},
      {"2024-06-30T12:00:60Z", false},
      // Invalid dates and times.
      {"2023-02-29T10:00:00Z", false},
      {"1900-02-29T10:00:00Z", false},
      {"2024-04-31T00:00:00Z", false},
      {"2024-13-01T00:00:00Z", false},
      {"2024-00-10T00:00:00Z", false},
      {"2024-01-00T00:00:00Z", false},
      {"2024-01-01T24:00:00Z", false},
      {"2024-01-01T00:60:00Z", false},
      {"2024-01-01T00:00:61Z", false},
      // Shape.
      {"2024-01-01T00:00:00", false},  // no offset
      {"2024-01-01 00:00:00Z", false},
      {"2024-01-01T00:00:00.Z", false},
      {"2024-01-01T00:00:00+0100", false},
      {"2024-01-01T00:00:00+01", false},
      {"2024-01-01T00:00:00+24:00", false},
      {"2024-01-01T00:00:00+01:60", false},
      {"2024-01-01T00:00:00Z ", false},
      {"2024-1-01T00:00:00Z", false},
      {"2024-01-01", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto t = parse_rfc3339(c.text);
    // A wrong verdict ends the test here, so the later rows do not run.
    ASSERT_EQ(t.has_value(), c.valid) << c.text;
    if (t) {
      EXPECT_EQ(t->unix_seconds, c.seconds) << c.text;
      EXPECT_EQ(t->nanoseconds, c.nanos) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvanta::update
