#pragma once
// The scrolling of the fleet-comms panel's lists: the first row each list shows (kept across redraws
// by the list's key), the one list the wheel scrolls (the last one drawn), and the part of a row the
// wheel has turned without moving it yet.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "VornCore/tollo/PanelPaging.h"

namespace vorn {

class TolloScroll {
public:
    struct Region {
        std::string key;
        CGRect rect;
        double rowH = 0;
    };

    // The page of `count` rows of `rowH` that fits in `room` for the list `key`: its start is stored
    // back (pulled in so that the last page is full), and the list, over `rect`, becomes the one the
    // wheel scrolls.
    Tollo::Page page(const std::string& key, int64_t count, double room, double rowH, const CGRect& rect);

    enum class Wheel { outside, held, moved };
    // A wheel turn at `point` (in the panel): `outside` when no list is there, `moved` when the list's
    // first row changed, else `held` (the turn is carried to the next one).
    Wheel wheel(CGPoint point, double deltaY, bool precise);

    // Forgets the list under the wheel (the panel is drawn anew).
    void clearRegion() { region.reset(); }

    std::map<std::string, int64_t> offsets;
    std::optional<Region> region;
    double carry = 0;
};

}  // namespace vorn
