#pragma once
// The voice box's lighting rule: three columns of twenty cells light from the middle line between
// rows 9 and 10 outwards with the speech level, the middle column reaching further than the outer
// ones, each lit cell coloured by how far out it sits.
#include <optional>

#include "VornCore/theme/SRGBColour.h"

namespace vorn::VoiceBoxLight {

inline constexpr int kColumns = 3;
inline constexpr int kRows = 20;

// The colour of an unlit cell: every third row, counted from the bottom, a shade lighter.
SRGBColour resting(int row);
// How many cells from the middle line a column lights at `level`.
double reach(int column, double level);
// The colour of a lit cell, or nothing when the cell rests.
std::optional<SRGBColour> lit(int column, int row, double level);
// The glow of a lit cell.
inline constexpr SRGBColour glow() { return SRGBColour::bytes(254, 93, 87); }

}  // namespace vorn::VoiceBoxLight
