/*
 * Asks the C library for the zone offset at one moment, in seconds east of UTC (UTC+2 gives 7200),
 * or 0 when the conversion fails.
 */
#include "Platform/system/LocalTime.h"

#include <ctime>

namespace vorn::LocalTime {

int utcOffsetSeconds(std::chrono::system_clock::time_point at) {
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace vorn::LocalTime
