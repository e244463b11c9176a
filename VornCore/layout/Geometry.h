#pragma once
// The value types every layout computation speaks in. Coordinates are points with the origin at the
// top left of the desktop and y growing downwards; "top" is the smaller y, "left" the smaller x.
#include <cstdint>
#include <map>
#include <string_view>

#include "VornCore/geometry/Rect.h"
#include "VornCore/text/RawValue.h"

namespace vorn {

// The window server's window number; it keys every frame map of the layout engine.
using WindowID = std::uint32_t;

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

inline constexpr RawCase<GapScale> kGapScaleCases[]{
    {GapScale::full, "full"}, {GapScale::half, "half"}, {GapScale::off, "off"}};
constexpr std::span<const RawCase<GapScale>> rawCases(GapScale) { return kGapScaleCases; }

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
