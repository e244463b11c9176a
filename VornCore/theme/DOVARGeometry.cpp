/*
 * Computes the skin's shapes from sizes measured by the caller, with no state between calls. The
 * caps end 36 in from either edge, title and info text keep 44 clear, and the track fills the gap
 * between the two texts.
 */
#include "VornCore/theme/DOVARGeometry.h"

#include <algorithm>

#include "VornCore/text/UnicodeText.h"

namespace vorn::DOVARGeometry {

SkinPath leftCap() {
    SkinPath p;
    // The arc goes from (18, 7) round the left side to (18, 23), reaching x 10; its last argument
    // picks the side, and rightCap passes the opposite value.
    p.move(36, 7).line(18, 7).arc(18, 15, 8, 270, 90, true).line(36, 23).close();
    return p;
}

SkinPath rightCap(double w) {
    SkinPath p;
    p.move(w - 36, 7).line(w - 18, 7).arc(w - 18, 15, 8, 270, 90, false).line(w - 36, 23).close();
    return p;
}

GaugeTone gaugeTone(double gauge) {
    if (gauge > 0.85) return GaugeTone::alert;
    if (gauge > 0.6) return GaugeTone::amber;
    return GaugeTone::cap;
}

Header header(const HeaderInput& in) {
    Header h;
    h.titleOrigin = {44, 15 - in.titleHeight / 2};
    h.infoOrigin = {in.width - 44 - in.infoWidth, 15 - in.infoHeight / 2};
    // The track keeps 8 clear of both texts. Width 400, title 100 and info 60 give a 152, e 288
    // and a track of 136; a title as wide as titleRoom still leaves 16.
    double a = 44 + in.titleWidth + 8;
    double e = in.width - 52 - in.infoWidth;
    h.track = {a, 7, std::max(0.0, e - a), 16};
    if (in.gauge && *in.gauge > 0) {
        // A gauge above 1 fills the track and no more.
        h.gaugeFill = Rect{a, 7, std::min(*in.gauge, 1.0) * h.track.w, 16};
        h.gaugeTone = gaugeTone(*in.gauge);
    }
    return h;
}

TitleFit::Result fitTitle(const std::string& title, double width, double from, double floor,
                          const TitleFit::Measure& measure) {
    return TitleFit::fit(UnicodeText::upper(title), std::max(0.0, width), from, floor, 0.5, measure);
}

Pill pill(const Rect& r) {
    Pill p;
    p.body = r;
    p.bodyRadius = clampedRadius(r, r.h / 2);
    // The ring lies 3 outside the body, so it needs its own radius: a pill 24 high has 12, its
    // ring 15, before clamping.
    p.ring = r.insetBy(-3, -3);
    p.ringRadius = clampedRadius(p.ring, p.ring.h / 2);
    p.label = {r.x + 10, r.y + (r.h - 18) / 2, r.w - 22, 18};
    return p;
}

SkinPath elbowPath(double x, double y, double barW, double armW, double armH, double height) {
    SkinPath p;
    // The outer corner curves over 36 and the inner one over 18. An armW under barW + 18, or a
    // height under armH + 18, would make the outline run back on itself.
    p.move(x, y + height)
        .line(x, y + 36)
        .quad(x + 36, y, x, y)
        .line(x + armW, y)
        .line(x + armW, y + armH)
        .line(x + barW + 18, y + armH)
        .quad(x + barW, y + armH + 18, x + barW, y + armH)
        .line(x + barW, y + height)
        .close();
    return p;
}

SkinPath elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) {
    SkinPath p;
    // This is elbowPath flipped top to bottom, so a change to the corner sizes belongs in both.
    p.move(x, y)
        .line(x, y + height - 36)
        .quad(x + 36, y + height, x, y + height)
        .line(x + armW, y + height)
        .line(x + armW, y + height - armH)
        .line(x + barW + 18, y + height - armH)
        .quad(x + barW, y + height - armH - 18, x + barW, y + height - armH)
        .line(x + barW, y)
        .close();
    return p;
}

Rect legendFrame(const Rect& block, bool mirrored) {
    // The 10 taken off the width split into 4 left and 6 right, or the reverse when mirrored.
    return {block.x + (mirrored ? 6 : 4), block.y + block.h - 20, block.w - 10, 16};
}

}  // namespace vorn::DOVARGeometry
