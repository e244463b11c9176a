#pragma once
// The DASH skin's fixed colours and its colour and text rules: button colours, the ink for text on
// the black DASH ground, and the text the seven-segment font can show.
#include <string>
#include <string_view>

#include "VornCore/theme/SRGBColour.h"

namespace vorn::DASHStyle {

inline constexpr SRGBColour red = SRGBColour::bytes(210, 37, 22);
inline constexpr SRGBColour hot = SRGBColour::bytes(255, 122, 82);
inline constexpr SRGBColour amber = SRGBColour::bytes(233, 173, 51);
inline constexpr SRGBColour piano = SRGBColour::bytes(5, 5, 5);
inline constexpr SRGBColour hairline = SRGBColour::bytes(53, 53, 56);
inline constexpr SRGBColour buttonYellow = SRGBColour::bytes(242, 226, 74);
inline constexpr SRGBColour buttonOrange = SRGBColour::bytes(240, 137, 58);
inline constexpr SRGBColour buttonBlue = SRGBColour::bytes(45, 74, 214);

// Colours of single operations.
inline constexpr SRGBColour sheenTop = SRGBColour::bytes(42, 35, 40);
inline constexpr SRGBColour sheenMid = SRGBColour::bytes(14, 14, 16);
inline constexpr SRGBColour gloss0 = SRGBColour::bytes(39, 39, 42);
inline constexpr SRGBColour gloss1 = SRGBColour::bytes(21, 21, 23);
inline constexpr SRGBColour gloss2 = SRGBColour::bytes(6, 6, 7);
inline constexpr SRGBColour gloss3 = SRGBColour::bytes(10, 10, 11);
inline constexpr SRGBColour slabStart = SRGBColour::bytes(14, 14, 16);
inline constexpr SRGBColour well = SRGBColour::bytes(9, 9, 10);
inline constexpr SRGBColour infoOutline = SRGBColour::bytes(42, 16, 18);
inline constexpr SRGBColour track = SRGBColour::bytes(28, 6, 5);
inline constexpr SRGBColour lampGreen = SRGBColour::bytes(109, 238, 91);
inline constexpr SRGBColour lampYellow = SRGBColour::bytes(218, 196, 72);
inline constexpr SRGBColour lampRed = SRGBColour::bytes(216, 34, 75);

// One of the four button colours for a colour (first matching rule, strict comparisons).
SRGBColour buttonColour(const SRGBColour& colour);
// Amber for colours too dark to read on the DASH ground (luma below 0.45 on the raw components), else the colour.
SRGBColour ink(const SRGBColour& colour);
// Upper-cased; characters the segment font lacks become spaces; double spaces halved once; trimmed.
std::string segmentText(std::string_view text);
// Every character other than a space replaced by "8": the unlit segments behind a read-out.
std::string ghostText(std::string_view segmentText);

}  // namespace vorn::DASHStyle
