#pragma once
// Card content is laid out with the origin at the bottom left; layers added by hand sit in their
// host's top-left coordinates. One conversion between the two.
#include "Platform/graphics/Geometry.h"

namespace vorn {

inline CGRect flipIn(const CGRect& r, double hostHeight) {
    return CGRect(r.minX(), hostHeight - r.minY() - r.height(), r.width(), r.height());
}

}  // namespace vorn
