/*
 * Lays the header out from the right: rightEdge sets the limit, the info box takes its room from
 * there, and the track gets what the title leaves. The other functions place their shapes from the
 * sizes passed in, with no shared state.
 */
#include "VornCore/theme/DASHGeometry.h"

#include <algorithm>

namespace vorn::DASHGeometry {

double rightEdge(double width, const std::optional<Rect>& trailingCap) {
    return trailingCap ? trailingCap->x : width - 10;
}

double titleRoom(double right, std::optional<double> infoWidth) {
    return right - 46 - (infoWidth ? *infoWidth + 20 : 0);
}

GaugeTone gaugeTone(double gauge) {
    if (gauge > 0.85) return GaugeTone::hot;
    if (gauge > 0.6) return GaugeTone::amber;
    return GaugeTone::red;
}

Header header(const HeaderInput& in) {
    Header h;
    double r = rightEdge(in.width, in.trailingCap);
    h.titleOrigin = {14, 14 - in.titleHeight / 2};
    // x is the right limit still free. Width 400, no cap and a lit width of 50 give r 390, x 382,
    // a box from 320 to 382, and a track ending at 312.
    double x = r - 8;
    if (in.litWidth) {
        double u = *in.litWidth + 12;
        Rect box{x - u, 6, u, 16};
        h.infoBox = box;
        h.infoOrigin = Point{box.x + 6, box.midY() - in.litHeight / 2};
        x = box.x - 8;
    }
    double g = in.titleWidth + 26;
    // A title that reaches past x would make the width negative, so it is held at 0.
    double width = std::max(0.0, x - g);
    h.track = {g, 25, width, 2};
    if (in.gauge && *in.gauge > 0) {
        h.gaugeFill = Rect{g, 25, width * std::min(*in.gauge, 1.0), 2};
        h.gaugeTone = gaugeTone(*in.gauge);
    }
    if (in.trailingCap) {
        h.capWellFill = in.trailingCap->insetBy(3, 2);
        h.capWellStroke = in.trailingCap->insetBy(3.5, 2.5);
    }
    return h;
}

Pill pill(const Rect& r) {
    // The radius is a third of the height up to 6: 15 high gives 5, 28 high gives 6, before
    // clamping.
    return {r, clampedRadius(r, std::min(r.h / 3, 6.0)), {r.x + 6, r.y + (r.h - 14) / 2, r.w - 12, 14}};
}

SkinPath elbowPath(double x, double y, double barW, double armW, double armH, double height) {
    SkinPath p;
    p.rectangle({x, y, barW, height}).rectangle({x, y, armW, armH});
    return p;
}

SkinPath elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) {
    SkinPath p;
    p.rectangle({x, y, barW, height}).rectangle({x, y + height - armH, armW, armH});
    return p;
}

Rect legendFrame(const Rect& b) { return {b.x + 4, b.y + b.h - 24, b.w - 8, 18}; }

std::array<Rect, 3> lamps(const Rect& b) {
    double cx = b.midX();
    // Three lamps 10 wide with gaps of 4 span 38, hence the start 19 left of the centre.
    return {Rect{cx - 19, b.y + 8, 10, 4}, Rect{cx - 5, b.y + 8, 10, 4}, Rect{cx + 9, b.y + 8, 10, 4}};
}

}  // namespace vorn::DASHGeometry
