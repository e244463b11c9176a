/*
 * Pure arithmetic on a view's size and a day number; day() supplies the number that gridLabels()
 * and designation() turn into text.
 */
#include "VornCore/theme/StarfieldPlan.h"

#include <algorithm>
#include <cmath>

namespace vorn::StarfieldPlan {

std::string paletteKey(const std::string& palette, bool alert) { return alert ? palette + "!" : palette; }

bool buildable(double width, double height) { return width > 120 && height > 80; }

std::int64_t day(double secondsSince1970) {
    // Casting NaN or infinity to an integer is undefined, hence the early 0.
    if (!std::isfinite(secondsSince1970)) return 0;
    auto d = static_cast<std::int64_t>(std::trunc(secondsSince1970 / 86400.0));
    auto m = d % 100000;
    // % keeps the sign, so day -3 becomes 99997 and the result stays within 0 to 99999.
    return m < 0 ? m + 100000 : m;
}

std::vector<Label> gridLabels(std::int64_t day) {
    std::vector<Label> out;
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r)
            if ((c + r) % 2 == 0) out.push_back({c, r, std::to_string(day) + "." + std::to_string(3 * c + r)});
    return out;
}

// Day 20000 leaves 2000 after % 9000 and reads "MW 3000"; any day from day() lands in 1000 to
// 9999.
std::string designation(std::int64_t day) { return "MW " + std::to_string(day % 9000 + 1000); }

int stillStars(double width, double height) {
    double n = width * height / 2200;
    return std::isfinite(n) && n > 0 ? static_cast<int>(n) : 0;
}

double birthRate(double width, double height, bool reduceMotion) {
    if (reduceMotion) return 0;
    // The floor of 12 applies to areas below 75600 square points.
    return std::max(width * height / 6300, 12.0);
}

Rect scope(double width, double height) { return Rect{32, 6, width - 64, height - 12}; }

}  // namespace vorn::StarfieldPlan
