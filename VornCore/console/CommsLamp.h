#pragma once
// The comms pad's state from the blocked agents, the filed banners and the comms switch; the DASH
// pad legend's size; and the outline of the bar's cog.
#include <functional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::CommsLamp {

enum class Colour { amber, primary, dim };

struct Lamp {
    bool shown = false;  // else hidden with an empty click area
    bool lit = false;
    bool blinks = false;
    Colour colour = Colour::dim;
};
Lamp lamp(size_t blocked, int filed, bool commsOn, bool reduceMotion);

// The legend's size: from 7 (round or multi-line pads) or 9, down by 0.5 while wider than the pad
// less 4 (round) or 10 (square), never under 5.
double legendSize(const std::vector<std::string>& lines, double padWidth, bool round,
                  const std::function<double(const std::string& line, double size)>& measure);
// The text split at line breaks, empty lines dropped.
std::vector<std::string> legendLines(const std::string& text);

// One element of the cog's outline: an arc (centre c, radius, angles) or the closing hole.
struct Arc {
    double radius, start, end;
};
// The sixteen arcs of the eight teeth, in drawing order; the path joins them with lines.
std::vector<Arc> cogArcs();
inline constexpr double cogHoleDiameter = 6;

}  // namespace vorn::CommsLamp
