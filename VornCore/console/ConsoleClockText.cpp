/*
 * Formats std::tm fields with zero padding; tm_year counts from 1900 and tm_mon from 0, so 5 March
 * 2025 gives 25·0305.
 */
#include "VornCore/console/ConsoleClockText.h"

#include <fmt/format.h>

namespace vorn::ConsoleClockText {

std::string clock(const std::tm& t) { return fmt::format("{:02d}:{:02d}", t.tm_hour, t.tm_min); }

std::string stardate(const std::tm& t) {
    return fmt::format("{:02d}\u00B7{:02d}{:02d}", (t.tm_year + 1900) % 100, t.tm_mon + 1, t.tm_mday);
}

}  // namespace vorn::ConsoleClockText
