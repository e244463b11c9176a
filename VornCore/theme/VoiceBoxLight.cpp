/*
 * Decides a cell's colour from its distance to the middle line, measured against how far its
 * column reaches at the given level.
 */
#include "VornCore/theme/VoiceBoxLight.h"

#include <cmath>

namespace vorn::VoiceBoxLight {

SRGBColour resting(int row) { return row % 3 == 0 ? SRGBColour::bytes(13, 6, 6) : SRGBColour::bytes(11, 5, 5); }

double reach(int column, double level) {
    double weight = column == 1 ? 1.0 : 0.62;
    return weight * level * kRows * 0.5;
}

std::optional<SRGBColour> lit(int column, int row, double level) {
    double r = reach(column, level);
    double d = std::abs(row - 9.5);
    // The nearest cells sit 0.5 from the line, so a smaller reach lights nothing. At level 0.5 the
    // middle column reaches 5 and lights rows 5 to 14; the outer ones reach 3.1 and light rows 7
    // to 12.
    if (!(r > 0.5) || d > r) return std::nullopt;
    double t = d / r;
    if (t < 0.3) return SRGBColour::bytes(255, 217, 204);
    if (t < 0.55) return SRGBColour::bytes(255, 138, 110);
    if (t < 0.78) return SRGBColour::bytes(244, 58, 42);
    if (t < 1) return SRGBColour::bytes(210, 37, 22);
    return SRGBColour::bytes(154, 16, 16);
}

}  // namespace vorn::VoiceBoxLight
