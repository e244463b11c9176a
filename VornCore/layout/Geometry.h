#pragma once
// The value types every layout computation speaks in. Coordinates are points with the origin at the
// top left of the desktop and y growing downwards; "top" is the smaller y, "left" the smaller x.
#include <cstdint>
#include <map>
#include <string_view>

#include "VornCore/layout/RawValue.h"

namespace vorn {

// The window server's window number; it keys every frame map of the layout engine.
using WindowID = std::uint32_t;

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    double minX() const { return x; }
    double maxX() const { return x + w; }
    double minY() const { return y; }
    double maxY() const { return y + h; }
    double midX() const { return x + w * 0.5; }
    double midY() const { return y + h * 0.5; }

    // Shrinks every side by d; sizes never go below 0.
    Rect inset(double d) const;
    Rect inset(double left, double top, double right, double bottom) const;
    // Points on the edges are inside.
    bool contains(Point p) const;
    // Rectangles that only share an edge or a corner do not intersect.
    bool intersects(const Rect& o) const;

    bool operator==(const Rect&) const = default;
};

using FrameMap = std::map<WindowID, Rect>;

// `inner`: the space a tile keeps from each neighbouring tile; `outer`: the space between the tiles
// and the edge of the tiling area.
struct Gaps {
    double inner = 0;
    double outer = 0;

    static constexpr Gaps zero() { return Gaps{0, 0}; }
    bool operator==(const Gaps&) const = default;
};

// The gap level the user cycles through.
enum class GapScale { full, half, off };

std::string_view rawValue(GapScale s);
template <>
std::optional<GapScale> fromRaw<GapScale>(std::string_view raw);
template <>
std::span<const GapScale> allCases<GapScale>();

// full -> half -> off -> full.
void cycle(GapScale& s);
bool railsVisible(GapScale s);
// Appended by the chrome to the layout label: "", " ·HALF" or " ·NOGAP".
std::string_view suffix(GapScale s);
Gaps applied(GapScale s, double inner, double outer);

// Turns a tile's box into its frame: every edge of `r` that does not lie within 0.5 point of the
// matching edge of the container `c` gives up `inner`, so neighbouring tiles end up 2 × inner apart
// and border tiles reach the container's edge.
Rect applyInnerGap(const Rect& r, const Rect& c, double inner);

}  // namespace vorn
