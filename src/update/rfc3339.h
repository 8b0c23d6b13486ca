// RFC 3339 date-time stamps ("2024-05-01T12:30:00.25+02:00"), as the update manifest carries
// its publication time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvanta::update {

struct Timestamp {
  std::int64_t unix_seconds = 0;  // UTC
  std::uint32_t nanoseconds = 0;  // fraction digits past the ninth are dropped
  std::int32_t offset_minutes = 0;
};

// Accepts exactly the RFC's date-time production: 'T'/'t' between date and time, 'Z'/'z' or a
// numeric offset, any number of fraction digits, and a leap second (:60) only where one can
// occur, the last minute of a month in UTC; a leap second is counted as the minute's last
// instant. Everything else, including a missing offset, is refused.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace orvanta::update
