/*
 * Places the pills from the right edge inwards, then gives the space left over to the name, the
 * path and the bar, in that order.
 */
#include "VornCore/documents/ChromeStripLayout.h"

#include <algorithm>
#include <cmath>

namespace vorn::ChromeStripLayout {

Frames place(const Input& in) {
    Frames f;
    const double w = in.width;
    f.leftCap = {10, 7, 26, 16};
    f.endCap = {w - 36, 7, 26, 16};
    double m = w - 44;
    // Copy ends up rightmost; a pill without width takes no space and no gap.
    for (auto [width, frame] : {std::pair{in.copyPill, &f.copy}, {in.sizePill, &f.size}, {in.kindPill, &f.kind}}) {
        if (width > 0) {
            *frame = {m - width, 7, width, 16};
            m -= width + 6;
        } else {
            *frame = {};
        }
    }
    const double room = std::max(m - 84, 0.0);
    double e = 0, h = in.emptyNameHeight;
    if (in.hasName && in.fitName) {
        f.nameRoom = std::max(room - 2, 0.0);
        auto [titleWidth, titleHeight] = in.fitName(f.nameRoom);
        e = std::min(room, titleWidth + 2);
        h = titleHeight;
    }
    f.name = {44, 15 - std::ceil(h) / 2, e, std::ceil(h) + 2};

    const double l = in.hasPath ? in.pathWidth + 2 : 0;
    const double q = 44 + e + 8;
    const double r = m - q - 14;
    // Holds back 60 for the bar: with m = 400 and q = 200, r is 186 and the path gets at most 126.
    double s = r >= 0 && r - 60 >= 0 ? r - 60 : 0;
    s = std::min(s, l);
    f.path = {q, 15 - std::ceil(in.pathHeight) / 2, s, std::ceil(in.pathHeight)};

    // Without a path the bar starts in its place, and it is dropped when narrower than 16.
    const double x = s > 0 ? q + s + 8 : q;
    const double barWidth = m - 8 - x;
    f.bar = barWidth >= 16 ? Rect{x, 7, barWidth, 16} : Rect{};
    return f;
}

Rect copyHitArea(const Rect& copy) { return copy.insetBy(-4, -6); }

}  // namespace vorn::ChromeStripLayout
