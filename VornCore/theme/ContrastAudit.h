#pragma once
// The audit of every fill the chrome writes text on, for one palette: which ink the contrast rule
// picks and what ratio results, and the log lines that report the weak ones.
#include <string>
#include <utility>
#include <vector>

#include "VornCore/theme/Palette.h"

namespace vorn::ContrastAudit {

inline constexpr double floor = 3.0;  // below it a fill is a finding
inline constexpr double aa = 4.5;     // below it (and at or above the floor) a fill is below AA

struct Row {
    std::string palette;
    std::string fill;
    std::string hex;  // "#rrggbb", lower case
    std::string ink;  // "dark" or "light"
    double ratio = 0; // rounded to two decimals
    friend bool operator==(const Row&, const Row&) = default;
};

struct LogLine {
    bool warning = false;
    std::string text;
};

std::vector<std::pair<std::string, SRGBColour>> fills(const Palette& palette);
std::vector<Row> audit(const Palette& palette);
std::vector<Row> findings(const Palette& palette);
// The information line about fills below AA (when there are any), then the line about findings.
std::vector<LogLine> findingLines(const Palette& palette);

}  // namespace vorn::ContrastAudit
