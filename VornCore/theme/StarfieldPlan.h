#pragma once
// The numbers behind the starfield scanner: when to rebuild, how many stars for an area, and the
// grid labels and designation taken from the date.
#include <cstdint>
#include <string>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn::StarfieldPlan {

// The palette's name, followed by "!" during red alert.
std::string paletteKey(const std::string& palette, bool alert);
// Large enough to draw: over 120 points wide and 80 high.
bool buildable(double width, double height);
// Days since 1970-01-01 UTC, modulo 100000, for seconds since then.
std::int64_t day(double secondsSince1970);
// The five chequered grid labels ("day.(3c + r)" for c + r even), in build order.
struct Label {
    int column;
    int row;
    std::string text;
};
std::vector<Label> gridLabels(std::int64_t day);
// "MW " and a four-digit number from the day.
std::string designation(std::int64_t day);
// One still star per 2200 square points.
int stillStars(double width, double height);
// Stars born per second: one per 6300 square points, at least 12; none under Reduce Motion.
double birthRate(double width, double height, bool reduceMotion);
// The scope: the view less 32 points at the sides and 6 at top and bottom.
Rect scope(double width, double height);

}  // namespace vorn::StarfieldPlan
