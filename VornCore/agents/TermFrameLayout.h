#pragma once
// The geometry and colours of a terminal tile's frame: the console bar's blocks along the top edge
// (crew, state, command, memory, context with its gauge), the state column down the left edge, the
// light form's cap button and info text, and the colour of a state word. Points, origin top left.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/theme/Palette.h"

namespace vorn::TermFrameLayout {

inline constexpr double kBarHeight = 28;
inline constexpr double kGap = 3;
inline constexpr double kStateWidth = 104;
inline constexpr double kMemoryWidth = 104;
// Where the state column starts below the bar's elbow.
inline constexpr double kColumnTop = 48;
inline constexpr size_t kHistoryLimit = 200;

// The bar's blocks for a frame `width` wide. The command block shrinks to nothing first; the context
// block takes whatever is left at the right, down to nothing.
struct Bar {
    double crewWidth = 0;
    double stateX = 0;
    double commandX = 0;
    double commandWidth = 0;
    double memoryX = 0;
    double contextX = 0;
    double contextWidth = 0;
    // The context gauge's track; a bar filled to a fraction f is `track` cut to f of its width.
    Rect track;
    bool operator==(const Bar&) const = default;
};
Bar bar(double width);
Rect gaugeFill(const Bar& bar, double fraction);

// How the context gauge's bar is filled: the alert colour above 0.85, amber above 0.6, else the ink.
enum class GaugeTint { ink, amber, alert };
GaugeTint gaugeTint(double fraction);

// The waiting amber, sRGB (255, 176, 0).
inline constexpr SRGBColour kWaiting = SRGBColour::bytes(255, 176, 0);
// "working" primary, "waiting" amber, "shell" a slate blended 30 % towards primary, "exited" alert,
// anything else the text colour at alpha 0.22.
SRGBColour stateColour(const Palette& palette, std::string_view word);
// Blended towards white by x (x ≥ 0) or towards black by −x.
SRGBColour tone(const SRGBColour& colour, double x);
// The waiting colour in its dark blink phase: 60 % of the way to the ground.
SRGBColour blinkDimmed(const SRGBColour& colour, const Palette& palette);

// The tops of the state column's cells for a column starting at `top` in a frame `height` tall: one
// 12-point cell every 15 points for as long as it ends 6 points above the bottom.
std::vector<double> columnCells(double top, double height);
inline constexpr double kCellX = 3, kCellWidth = 10, kCellHeight = 12, kCellRadius = 2;

// Records a state word in front of the history, keeping the newest kHistoryLimit.
void push(std::vector<std::string>& history, std::string word);

// The light form's cap button, and whether a point is on it (4 points of slack on every side).
Rect capRect(double width);
bool capHit(const Rect& cap, Point p);
// The light form's header info: the memory text, "  ·  ", and the context text without its "CTX ".
std::string lightInfo(std::string_view ram, std::string_view ctx);

}  // namespace vorn::TermFrameLayout
