#pragma once
// The one time-stamp form of transcripts and session-event records: an internet date-time with
// fractional seconds and a zone (2025-06-01T09:30:12.345Z, 2025-06-01T11:30:12.345+02:00).
#include <chrono>
#include <optional>
#include <string_view>

namespace vorn {

using Date = std::chrono::system_clock::time_point;

namespace IsoDate {

// A value without fractional seconds, or in any other form, gives nothing.
std::optional<Date> parse(std::string_view text);
// Seconds plus microseconds since 1970-01-01 UTC as a Date, for every reader of a written date:
// nothing for a time the system clock cannot hold (it counts nanoseconds in 64 bits, 1677 to 2262),
// never a wrapped one.
std::optional<Date> fromUnix(long long seconds, long long microseconds = 0);
// Milliseconds since 1970-01-01 UTC, fractions allowed; nothing for a value no clock can hold.
std::optional<Date> fromMilliseconds(double ms);
// Whole milliseconds since 1970 (truncated toward zero).
long long milliseconds(Date date);

}  // namespace IsoDate
}  // namespace vorn
