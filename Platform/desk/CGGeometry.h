#pragma once
// Points, sizes and rectangles of the simulated window server. Unless a function says otherwise they
// are in global desk coordinates: origin at the top-left corner of the primary display, y downwards,
// as Core Graphics events, the window list and Accessibility use them. They are the graphics code's
// own Core Graphics geometry, so the desk and the drawing code speak one type.
#include "Platform/graphics/Geometry.h"

namespace vorn {

// Between AppKit coordinates (y up from the primary display's bottom) and desk coordinates (y down
// from its top), given the primary display's height. The one flip every part of the platform uses.
inline CGRect deskRectFromAppKit(const CGRect& r, double primaryHeight) {
    return CGRect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
}
inline CGRect appKitRectFromDesk(const CGRect& r, double primaryHeight) {
    return CGRect(r.minX(), primaryHeight - r.maxY(), r.width(), r.height());
}
inline CGPoint deskPointFromAppKit(CGPoint p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }
inline CGPoint appKitPointFromDesk(CGPoint p, double primaryHeight) { return {p.x, primaryHeight - p.y}; }

}  // namespace vorn
