#pragma once
// The check of learned minimum sizes read back at start: a minimum wider than 30 % of the room
// beside the side rail, or taller than half the room under the bar, was learned from a window that
// was misbehaving, and would wreck every layout it entered. Such a dimension is forgotten.
#include <optional>

namespace vorn::PlausibilityCut {

struct Chrome {
    double rail = 0;    // the side rail's width
    double bar = 0;     // the bar's height
    double barGap = 0;  // the space under the bar
};

struct Limits {
    double width = 0;
    double height = 0;
};

// The largest plausible minimum on a visible frame of `width` × `height` with this chrome.
Limits limits(double width, double height, const Chrome& chrome);

struct Outcome {
    bool changed = false;       // a dimension was forgotten (the caller logs the entry)
    bool keep = true;           // false: the entry goes, both dimensions being 0 now
    double width = 0, height = 0;
};

Outcome cut(double width, double height, const Limits& limits);

}  // namespace vorn::PlausibilityCut
