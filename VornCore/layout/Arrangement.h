#pragma once
// The result of one layout pass: the frames of the tiled windows and the rails between them.
#include <cstdint>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

// One split line between tiles, drawn by the chrome and offered as a drag handle. `from` is its left
// or top end, `to` its right or bottom end. `tag` names the split inside the layout that drew it;
// that layout's `resize(tag, byPixels)` takes the same number back.
struct Rail {
    enum class Kind { split };

    Point from;
    Point to;
    Kind kind = Kind::split;
    std::int64_t tag = 0;

    bool isHorizontal() const;
    Point mid() const;

    bool operator==(const Rail&) const = default;
};

struct Arrangement {
    Rect area;        // the tiling area that was laid out
    Rect tileArea;    // the area inset by the outer gap; tiles touch its edges
    FrameMap frames;  // every tiled window's frame, inner gaps already taken off
    std::vector<Rail> rails;  // in the order the layout produced them, ends extended
    Rect outerRail;   // the line along the middle of the outer gap

    Arrangement() = default;
    // Forms the arrangement of a layout pass from its finished frames and raw rails: rail ends that
    // meet the tile area's edge are stretched by half the outer gap so they reach the outer rail;
    // ends inside the tile area stay, so a rail that ends on another rail still meets it.
    Arrangement(Rect area, Gaps gaps, FrameMap frames, std::vector<Rail> rails);

    bool operator==(const Arrangement&) const = default;
};

}  // namespace vorn
