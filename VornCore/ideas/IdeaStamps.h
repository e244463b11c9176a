#pragma once
// Creation stamps of ideas and the short ages shown for them. The local time zone is the caller's
// business: it passes the offset from UTC in effect at the time.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::Ideas {

// 2026-01-02T03:04:05+01:00 (Z for a zero offset), whole seconds.
std::string stamp(std::chrono::system_clock::time_point time, int utcOffsetSeconds);
// An internet date-time, with or without fractional seconds (more than three digits are cut to three).
std::optional<std::chrono::system_clock::time_point> date(std::string_view stamp);
// "now", "<m>m", "<h>h" or "<d>d"; empty when the stamp does not read.
std::string age(std::string_view stamp, std::chrono::system_clock::time_point now);
// yyyy-MM-dd in the Gregorian calendar with ASCII digits, at the given offset from UTC.
std::string day(std::chrono::system_clock::time_point time, int utcOffsetSeconds);
// 2026-01-02T03:04:05Z: the sidecar's form of a time.
std::string utcStamp(std::chrono::system_clock::time_point time);
// The sidecar's strict form: an internet date-time without fractional seconds, any offset.
std::optional<std::chrono::system_clock::time_point> strictDate(std::string_view stamp);

}  // namespace vorn::Ideas
