/*
 * Turns a date-time text into UTC seconds, nanoseconds and the written offset, or into nothing
 * when a part is malformed. The parser reads the fixed-width fields by position, then moves a
 * cursor over the optional fraction and the offset, and counts days since 1970 to reach UTC. A
 * second of 60 leaves by its own branch, which runs the day count backwards to see whether a month
 * ends there.
 */
#include "update/rfc3339.h"

namespace orvanta::update {
namespace {

// Reads exactly `count` digits at `pos`.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t count) {
  if (pos + count > s.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

bool is_leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // An era is 400 years, 146097 days. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe
  // 135080, and the sum is 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<Timestamp> parse_rfc3339(std::string_view s) {
  // full-date "YYYY-MM-DD", 'T', partial-time "hh:mm:ss[.frac]", time-offset
  auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // The seconds end at index 18, so having read them proves that the separators indexed here
  // exist.
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  // The month is tested first because days_in_month indexes its table with it.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
    return std::nullopt;
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;

  std::size_t pos = 19;
  std::uint32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    std::size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (pos - start < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(s[pos] - '0');
      ++pos;
    }
    if (pos == start) return std::nullopt;
    // Scales a short fraction: ".25" gives 25, and seven more zeros make 250000000.
    for (std::size_t n = pos - start; n < 9; ++n) nanos *= 10;
  }

  int offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    auto oh = digits(s, pos + 1, 2), om = digits(s, pos + 4, 2);
    if (!oh || !om || s[pos + 3] != ':' || *oh > 23 || *om > 59) return std::nullopt;
    offset = (*oh * 60 + *om) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;

  std::int64_t local_minutes =
      days_from_civil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 1440 +
      *hour * 60 + *minute;
  // 12:30 at +02:00 is 10:30 UTC.
  std::int64_t utc_minutes = local_minutes - offset;
  if (*second == 60) {
    // A leap second is inserted only after 23:59:59 UTC on a month's last day.
    std::int64_t utc_day = utc_minutes >= 0 ? utc_minutes / 1440 : (utc_minutes - 1439) / 1440;
    std::int64_t next_day = utc_day + 1;
    // The next UTC day must be the first of a month, and this minute the day's last.
    std::int64_t z = next_day + 719468;
    // For 2016-12-31T23:59:60Z the next day is 17167: era 5, doe 6150, yoe 16, doy 306, mp 10,
    // next_dom 1, so it passes.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned next_dom = doy - (153 * mp + 2) / 5 + 1;
    if (utc_minutes - utc_day * 1440 != 1439 || next_dom != 1) return std::nullopt;
    // A fraction written after :60 is dropped in favour of the last nanosecond of second 59.
    return Timestamp{utc_minutes * 60 + 59, 999'999'999, offset};
  }
  return Timestamp{utc_minutes * 60 + *second, nanos, offset};
}

}  // namespace orvanta::update
