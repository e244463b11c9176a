#pragma once
// Hover behaviour shared by the hand-drawn views: one tracking area that follows the visible
// rectangle, and on every mouse move the glow over the clickable item under the pointer with the
// pointing-hand cursor, or no glow and the arrow.
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Vorn/widgets/HoverGlow.h"

namespace vorn {

class Event;
class View;

struct HoverTarget {
    CGRect rect;
    double radius = 0;
    std::string key;
};

class HoverTracking {
public:
    virtual ~HoverTracking() = default;
    virtual HoverGlow& hoverGlow() = 0;
    // The clickable item under a point of the view's own coordinates, or none.
    virtual std::optional<HoverTarget> hoverTarget(CGPoint point) = 0;

    // `self` is the conforming view.
    void trackHover(View& self);
    void hoverMoved(View& self, const Event& event);
};

}  // namespace vorn
