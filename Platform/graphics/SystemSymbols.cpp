/*
 * Draws named one-colour glyphs from a table that maps each name to a small drawing function. A
 * glyph function works through a Pen in fixed grid units and knows nothing of the target size or
 * colour. draw() looks the name up, maps the grid onto the largest centred square of the
 * rectangle, sets the colour and round line ends and then runs the function; image() does the same
 * on a fresh bitmap. The table and the list of names are built on first use and are constant from
 * then on.
 */
#include "Platform/graphics/SystemSymbols.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace vorn {

namespace {

// Glyphs are drawn on a 24 × 24 grid: `pen` strokes 2 units wide with round ends, `fill` fills.
struct Pen {
    // Held by reference, so a pen must not outlive its context. Glyph functions may also reach
    // through it for state the pen has no method for, such as a line dash.
    GraphicsContext& ctx;
    // The width is set on each stroke, so a thin line in a glyph does not leave later strokes
    // thin. It is in grid units and grows with the scale set by draw().
    void stroke(const Path& p, double width = 2) {
        ctx.setLineWidth(width);
        ctx.stroke(p);
    }
    void fill(const Path& p, FillRule rule = FillRule::winding) { ctx.fill(p, rule); }
    void line(Point a, Point b, double width = 2) {
        Path p;
        p.moveTo(a);
        p.lineTo(b);
        stroke(p, width);
    }
    // The first point starts the path and the others extend it, which gives real joins at the
    // corners. With `close` the last point is joined to the first as well, instead of ending in
    // two separate caps.
    void polyline(std::initializer_list<Point> pts, bool close = false, double width = 2) {
        Path p;
        bool first = true;
        for (Point q : pts) {
            if (first) p.moveTo(q);
            else p.lineTo(q);
            first = false;
        }
        if (close) p.closeSubpath();
        stroke(p, width);
    }
    // `angle` is the direction the arrow points in, in radians, with y growing downwards. Each
    // stroke leaves the tip at the reverse direction turned by 0.7 (about 40°). For a tip at (12,
    // 4) pointing up (-π/2), the strokes end near (8.1, 8.6) and (15.9, 8.6).
    void arrowHead(Point tip, double angle) {
        // Two strokes of 6 units opening backwards from the tip.
        for (double side : {-1.0, 1.0}) {
            double a = angle + M_PI + side * 0.7;
            line(tip, {tip.x + 6 * std::cos(a), tip.y + 6 * std::sin(a)});
        }
    }
    // The head takes its direction from the shaft, so swapping the two points turns the whole
    // arrow round.
    void arrow(Point from, Point to) {
        line(from, to);
        arrowHead(to, std::atan2(to.y - from.y, to.x - from.x));
    }
    // An outline is centred on the radius, so half its width lies outside: radius 9 with width 2
    // reaches 10 units from the centre, while the filled form stops at 9. `width` has no effect
    // when filled.
    void circle(Point c, double r, bool filled, double width = 2) {
        Path p = Path::ellipse(Rect(c.x - r, c.y - r, 2 * r, 2 * r));
        if (filled) fill(p);
        else stroke(p, width);
    }
    void rect(Rect r, double radius, bool filled, double width = 2) {
        Path p = Path::roundedRect(r, radius);
        if (filled) fill(p);
        else stroke(p, width);
    }
};

// The handle starts about 7.1 units from the lens centre, inside the ring's outer edge at 7.5, so
// the two join without a gap.
void magnifier(Pen& p) {
    p.circle({10, 10}, 6.5, false);
    p.line({15, 15}, {21, 21}, 2.5);
}

// Teeth and disc go into one path filled by the winding rule, so their overlaps merge. Each tooth
// spans 5.5 to 10.5 units from the centre and the disc has radius 8, which leaves 2.5 units
// showing. The outlined form has a wider hole with a small ring stroked inside it.
void gear(Pen& p, bool filled) {
    Path teeth;
    for (int i = 0; i < 8; ++i) {
        double a = i * M_PI / 4;
        Rect tooth(-2, -10.5, 4, 5);
        // The tooth is built around the origin, so it must be rotated before it is moved to the
        // grid's centre.
        teeth.addPath(Path::rect(tooth), AffineTransform::rotation(a).concatenating(AffineTransform::translation(12, 12)));
    }
    teeth.addEllipse(Rect(4, 4, 16, 16));
    // The hole runs the other way round, so the winding rule leaves it open.
    double r = filled ? 3 : 5;
    // Flips y about the centre line, 24 - y, so 15 becomes 9. The circle lands on itself, but its
    // direction is reversed.
    AffineTransform mirror = AffineTransform::translation(-12, -12)
                                 .concatenating(AffineTransform::scale(1, -1))
                                 .concatenating(AffineTransform::translation(12, 12));
    teeth.addPath(Path::ellipse(Rect(12 - r, 12 - r, 2 * r, 2 * r)), mirror);
    p.fill(teeth);
    if (!filled) p.circle({12, 12}, 2.5, false, 1.5);
}

void microphone(Pen& p, bool filled) {
    p.rect(Rect(8.5, 2, 7, 12.5), 3.5, filled, 1.8);
    Path cup;
    // With y downwards, the angles 0 to π give the lower half circle. Its lowest point is (12,
    // 17.5), exactly where the stem begins.
    cup.addArc({12, 10.5}, 7, 0, M_PI, false);
    p.stroke(cup, 1.8);
    p.line({12, 17.5}, {12, 21.5}, 1.8);
    p.line({8.5, 21.5}, {15.5, 21.5}, 1.8);
}

// The tray's top edge is open between x = 8 and x = 16, and the arrow's shaft passes through that
// opening. Both directions use the same shaft; only the end carrying the head changes.
void trayArrow(Pen& p, bool down) {
    p.polyline({{8, 9}, {5, 9}, {5, 21}, {19, 21}, {19, 9}, {16, 9}});
    if (down) p.arrow({12, 2}, {12, 15});
    else p.arrow({12, 15}, {12, 2});
}

using Glyph = std::function<void(Pen&)>;

// The one place where a glyph is registered: exists(), draw() and names() all read this table, so
// an entry added here needs no other change. Glyph functions must stay within 0 to 24 and leave
// the context's transform alone.
const std::map<std::string, Glyph>& glyphs() {
    static const std::map<std::string, Glyph> table = {
        {"mic", [](Pen& p) { microphone(p, false); }},
        {"mic.fill", [](Pen& p) { microphone(p, true); }},
        {"gearshape", [](Pen& p) { gear(p, false); }},
        {"gearshape.fill", [](Pen& p) { gear(p, true); }},
        {"circle", [](Pen& p) { p.circle({12, 12}, 9, false); }},
        {"circle.fill", [](Pen& p) { p.circle({12, 12}, 9, true); }},
        {"questionmark", [](Pen& p) {
             Path q;
             // Three quarters of a circle: from the left over the top and the right to the bottom
             // at (12, 13), from where the line runs on down to 16.
             q.addArc({12, 8}, 5, M_PI, 0.5 * M_PI, false);
             q.lineTo({12, 16});
             p.stroke(q, 2.5);
             p.circle({12, 20.5}, 1.5, true);
         }},
        {"ellipsis", [](Pen& p) { for (double x : {5.0, 12.0, 19.0}) p.circle({x, 12}, 2, true); }},
        {"xmark", [](Pen& p) { p.line({5, 5}, {19, 19}, 2.5); p.line({19, 5}, {5, 19}, 2.5); }},
        {"plus", [](Pen& p) { p.line({12, 4}, {12, 20}, 2.5); p.line({4, 12}, {20, 12}, 2.5); }},
        {"minus", [](Pen& p) { p.line({4, 12}, {20, 12}, 2.5); }},
        {"arrow.up", [](Pen& p) { p.arrow({12, 20}, {12, 4}); }},
        {"arrow.down", [](Pen& p) { p.arrow({12, 4}, {12, 20}); }},
        {"arrow.left", [](Pen& p) { p.arrow({20, 12}, {4, 12}); }},
        {"arrow.right", [](Pen& p) { p.arrow({4, 12}, {20, 12}); }},
        {"arrow.turn.down.right", [](Pen& p) { p.polyline({{5, 3}, {5, 15}, {19, 15}}); p.arrowHead({19, 15}, 0); }},
        {"arrow.turn.up.left", [](Pen& p) { p.polyline({{19, 21}, {19, 9}, {5, 9}}); p.arrowHead({5, 9}, M_PI); }},
        {"arrow.triangle.2.circlepath", [](Pen& p) {
             Path a, b;
             // The arcs cover the upper and the lower half but stop 0.1π short of the horizontal
             // on both sides, leaving room for the arrowheads. The second triangle is the first
             // turned by half a circle about (12, 12).
             a.addArc({12, 12}, 8, M_PI * 1.1, M_PI * 1.9, false);
             b.addArc({12, 12}, 8, M_PI * 0.1, M_PI * 0.9, false);
             p.stroke(a);
             p.stroke(b);
             p.fill([] { Path t; t.moveTo({19.5, 5}); t.lineTo({21.5, 11}); t.lineTo({15.5, 10}); t.closeSubpath(); return t; }());
             p.fill([] { Path t; t.moveTo({4.5, 19}); t.lineTo({2.5, 13}); t.lineTo({8.5, 14}); t.closeSubpath(); return t; }());
         }},
        {"chevron.right.2", [](Pen& p) { p.polyline({{5, 5}, {11, 12}, {5, 19}}); p.polyline({{13, 5}, {19, 12}, {13, 19}}); }},
        {"chevron.left.2", [](Pen& p) { p.polyline({{11, 5}, {5, 12}, {11, 19}}); p.polyline({{19, 5}, {13, 12}, {19, 19}}); }},
        {"magnifyingglass", [](Pen& p) { magnifier(p); }},
        {"plus.magnifyingglass", [](Pen& p) { magnifier(p); p.line({10, 7}, {10, 13}, 1.6); p.line({7, 10}, {13, 10}, 1.6); }},
        {"minus.magnifyingglass", [](Pen& p) { magnifier(p); p.line({7, 10}, {13, 10}, 1.6); }},
        {"bubble.left.fill", [](Pen& p) {
             Path b = Path::roundedRect(Rect(2, 3, 20, 14), 6);
             // The tail starts and ends inside the body, whose lower edge is at y = 17, so no seam
             // shows between them.
             b.moveTo({5, 15});
             b.lineTo({3, 22});
             b.lineTo({11, 16});
             b.closeSubpath();
             p.fill(b);
         }},
        {"message", [](Pen& p) { p.rect(Rect(3, 3, 18, 13), 6, false); p.polyline({{7, 16}, {5, 21}, {12, 16}}); }},
        {"terminal", [](Pen& p) { p.rect(Rect(2, 4, 20, 16), 3, false); p.polyline({{6, 9}, {9, 12}, {6, 15}}); p.line({11, 15}, {16, 15}); }},
        {"keyboard", [](Pen& p) {
             p.rect(Rect(2, 6, 20, 13), 2.5, false);
             for (double x : {6.0, 10.0, 14.0, 18.0}) p.circle({x, 10.5}, 1, true);
             p.line({7, 15}, {17, 15});
         }},
        {"tv", [](Pen& p) { p.rect(Rect(2, 4, 20, 14), 2.5, false); p.line({8, 21}, {16, 21}); }},
        {"photo", [](Pen& p) {
             p.rect(Rect(2, 4, 20, 16), 2.5, false);
             p.circle({8, 9}, 1.8, true);
             p.polyline({{3, 18}, {9, 12}, {13, 16}, {16, 13}, {21, 18}});
         }},
        {"square.grid.2x2", [](Pen& p) {
             for (double x : {3.0, 13.0})
                 for (double y : {3.0, 13.0}) p.rect(Rect(x, y, 8, 8), 1.5, false);
         }},
        {"square.stack", [](Pen& p) { p.rect(Rect(3, 8, 14, 13), 2, false); p.polyline({{7, 5}, {20, 5}, {20, 17}}); }},
        {"square.dashed", [](Pen& p) {
             // The dash is context state that the pen's stroke does not set, so it is cleared
             // after use to keep later strokes of the glyph solid.
             p.ctx.setLineDash(0, {3, 2.5});
             p.rect(Rect(3, 3, 18, 18), 2, false);
             p.ctx.setLineDash(0, {});
         }},
        {"square.and.arrow.down", [](Pen& p) { trayArrow(p, true); }},
        {"square.and.arrow.up", [](Pen& p) { trayArrow(p, false); }},
        {"rectangle.on.rectangle", [](Pen& p) { p.rect(Rect(2, 8, 14, 11), 2, false); p.polyline({{6, 5}, {22, 5}, {22, 15}}); }},
        {"rectangle.center.inset.filled", [](Pen& p) { p.rect(Rect(2, 4, 20, 16), 2.5, false); p.rect(Rect(7, 8, 10, 8), 1, true); }},
        {"rectangle.split.3x1", [](Pen& p) { p.rect(Rect(2, 5, 20, 14), 2, false); p.line({8.7, 5}, {8.7, 19}); p.line({15.3, 5}, {15.3, 19}); }},
        {"sidebar.left", [](Pen& p) {
             p.rect(Rect(2, 4, 20, 16), 2.5, false);
             p.line({9, 4}, {9, 20});
             for (double y : {8.0, 11.0, 14.0}) p.line({4.5, y}, {6.5, y}, 1.2);
         }},
        {"exclamationmark.triangle", [](Pen& p) {
             p.polyline({{12, 3}, {22, 20}, {2, 20}}, true);
             p.line({12, 9}, {12, 14}, 2.2);
             p.circle({12, 17}, 1.2, true);
         }},
        {"antenna.radiowaves.left.and.right", [](Pen& p) {
             p.circle({12, 9}, 2, true);
             p.line({12, 11}, {12, 22});
             for (double r : {5.0, 9.0}) {
                 Path l, rr;
                 l.addArc({12, 9}, r, M_PI * 0.75, M_PI * 1.25, false);
                 // Starting at a negative angle keeps the range continuous through 0, so this arc
                 // mirrors the left one, which is centred on π.
                 rr.addArc({12, 9}, r, -M_PI * 0.25, M_PI * 0.25, false);
                 p.stroke(l, 1.8);
                 p.stroke(rr, 1.8);
             }
         }},
        {"paintpalette", [](Pen& p) {
             Path body;
             // The arc sweeps 1.9π and leaves a gap at the lower right, where the curve and the
             // closing line form the notch.
             body.addArc({12, 12}, 9.5, M_PI * 0.3, M_PI * 2.2, false);
             body.quadCurveTo({13, 14}, {15.5, 18});
             body.closeSubpath();
             p.stroke(body, 1.8);
             for (Point c : {Point{8, 9}, Point{12, 6.5}, Point{16, 8.5}, Point{7, 13.5}}) p.circle(c, 1.6, true);
         }},
    };
    return table;
}

}  // namespace

namespace SystemSymbols {

// Copied once from the map's keys, so the names come in sorted order and without duplicates, and
// the reference stays valid between calls.
const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const auto& [name, _] : glyphs()) v.push_back(name);
        return v;
    }();
    return all;
}

bool exists(const std::string& name) { return glyphs().count(name) > 0; }

// An unknown name is the only error, reported before the context is touched.
Result<void, std::string> draw(GraphicsContext& ctx, const std::string& name, const Rect& rect, const Color& color) {
    auto it = glyphs().find(name);
    if (it == glyphs().end()) return unexpected("no such symbol: " + name);
    Rect r = rect.standardized();
    double side = std::min(r.width(), r.height());
    // Written as a negation so that NaN is caught too. A rectangle with no area is a success that
    // draws nothing, and it never reaches the scaling below, where a zero factor would make the
    // transform impossible to invert.
    if (!(side > 0) || !std::isfinite(side)) return {};
    ctx.saveGState();
    // The move comes first because it is in the caller's units; after the scaling it would be in
    // grid units. For a 40 × 60 rectangle at the origin, side is 40, the square starts at (0, 10),
    // and grid point (12, 12) lands at (20, 30).
    ctx.translateBy(r.midX() - side / 2, r.midY() - side / 2);
    ctx.scaleBy(side / 24, side / 24);
    ctx.setFillColor(color);
    ctx.setStrokeColor(color);
    ctx.setLineCap(LineCap::round);
    ctx.setLineJoin(LineJoin::round);
    Pen pen{ctx};
    it->second(pen);
    ctx.restoreGState();
    return {};
}

// Only an unknown name fails. A size or scale that is zero, negative or not finite is replaced by
// 16 points or 2 pixels per point.
Result<Image, std::string> image(const std::string& name, double pointSize, const Color& color, double scale) {
    if (!exists(name)) return unexpected("no such symbol: " + name);
    if (!(pointSize > 0) || !std::isfinite(pointSize)) pointSize = 16;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 2;
    // Rounded to whole pixels and kept at 1 or more: 16 points at scale 2 give 32 pixels, and 0.2
    // points would otherwise round to an empty bitmap.
    int px = std::max(1, static_cast<int>(std::lround(pointSize * scale)));
    Bitmap bmp(px, px);
    GraphicsContext ctx(bmp, scale);
    auto drawn = draw(ctx, name, Rect(0, 0, pointSize, pointSize), color);
    if (!drawn) return unexpected(drawn.error());
    return Image(bmp, scale);
}

}  // namespace SystemSymbols

}  // namespace vorn
