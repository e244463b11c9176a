#pragma once
// The fixed geometry of the cassette look: the application name's width, the bar readouts placed
// from right to left (switched-off ones leave no gap), the strip cells' marks and the rail's rows
// with the floating separator.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::CassetteLayout {

inline constexpr double barHeight = 30;
inline constexpr double railWidth = 52;
inline constexpr double rowHeight = 42;
inline constexpr double rowGap = 4;

// (right − x) × 0.3 held to 120 … 360.
double appWidth(double x, double right);

struct Readout {
    std::string key;
    bool shown = false;
    Rect frame;                // zero when not shown
    std::optional<Rect> hit;   // "time" has none; zero when not shown
};
// The readouts "time", "mem", "cpu", "temp", "ssd", "wf", "weather", "ai", placed leftwards from
// `cursor` (the cog's x − 14) on a bar whose top is `top`.
std::vector<Readout> readouts(double cursor, double top, const std::set<std::string>& off);

struct Cell {
    bool lit = false;        // current or drag target: primary digit with a glow
    bool occupied = false;
    bool underline = false;  // the current cell
    bool dot = false;        // another occupied cell
    bool border = false;     // the drag target
    bool bold = false;       // the current cell's digit
};
Cell cell(int index, int current, const std::set<int>& occupied, std::optional<int> dragTarget);

struct Rows {
    std::vector<std::pair<size_t, double>> rows;  // item index and row top, in drawing order
    std::optional<double> separator;             // the separator's top
    double end = 0;                              // the running position after the last drawn row
};
// Tiled items first, then (with room for the separator and one row) the floating ones; a row that
// would cross `limit` ends its group. Starts at `top` + 40.
Rows rows(const std::vector<bool>& floating, double top, double limit);

}  // namespace vorn::CassetteLayout
