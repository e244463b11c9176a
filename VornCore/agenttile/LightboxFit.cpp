/*
 * Works out rectangles from the view's bounds alone; the picture is sized and centred inside the
 * box.
 */
#include "VornCore/agenttile/LightboxFit.h"

#include <algorithm>

namespace vorn::LightboxFit {

Rect box(const Rect& bounds) {
    Rect b = bounds.insetBy(24, 24);
    b.y -= 4;
    return b;
}

Rect picture(const Rect& bounds, double width, double height) {
    const Rect b = box(bounds);
    if (!(width > 0) || !(height > 0)) return b;
    // In a 1000 by 700 box, a 100 by 100 picture gets min(7, 10, 4) = 4.
    const double s = std::min({b.h / height, b.w / width, 4.0});
    const double w = width * s, h = height * s;
    return {b.midX() - w / 2, b.midY() - h / 2, w, h};
}

Rect pill(const Rect& bounds) { return {bounds.maxX() - 128, bounds.y + 10, 116, 26}; }

}  // namespace vorn::LightboxFit
