#pragma once
// The local time zone: the offset from UTC in effect at a given time (daylight saving included).
#include <chrono>

namespace vorn::LocalTime {

int utcOffsetSeconds(std::chrono::system_clock::time_point at);

}  // namespace vorn::LocalTime
