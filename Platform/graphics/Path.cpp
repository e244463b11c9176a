/*
 * Builds paths element by element, keeps the bounds of each part as it grows, and answers
 * questions about the result. Drawing calls append through push, which also measures the new
 * element; code that changes points in place has to call measureParts afterwards, or the stored
 * bounds go stale. The current point decides whether a drawing call must first open a subpath.
 * Loose bounds come from the stored parts and tight ones from curve extrema, while hit tests and
 * lengths replay the elements into one shared cairo context.
 */
#include "Platform/graphics/Path.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

namespace vorn {

namespace {
constexpr double kTwoPi = 2 * M_PI;

CGPoint lerp(CGPoint a, CGPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Roots in (0,1) of the derivative of a cubic Bézier coordinate.
void cubicExtrema(double p0, double p1, double p2, double p3, std::vector<double>& ts) {
    // Coefficients of a third of the derivative, a t² + b t + c; dropping the factor 3 leaves the
    // roots alone. The values 0, 1, 1, 0 give a = 0, b = -2, c = 1, so the linear branch yields t
    // = 0.5.
    double a = -p0 + 3 * p1 - 3 * p2 + p3, b = 2 * (p0 - 2 * p1 + p2), c = p1 - p0;
    // A vanishing a would make the quadratic formula divide by zero. Quadratics raised to cubics
    // land here, as their cubic term cancels up to rounding.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) ts.push_back(-c / b);
        return;
    }
    double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    double sq = std::sqrt(disc);
    // Roots go in unfiltered, even those outside 0 to 1; pathBoundingBox drops them before
    // evaluating.
    ts.push_back((-b + sq) / (2 * a));
    ts.push_back((-b - sq) / (2 * a));
}

CGPoint cubicAt(CGPoint p0, CGPoint p1, CGPoint p2, CGPoint p3, double t) {
    double u = 1 - t;
    double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// How many of an element's three slots its kind uses; comparing and measuring ignore the rest.
int pointCount(Path::Kind kind) {
    return kind == Path::Kind::close ? 0 : kind == Path::Kind::curveTo ? 3 : kind == Path::Kind::quadTo ? 2 : 1;
}

// Made on the first call and kept for the whole run. The path in it outlives a call, so users
// clear it before and after. The tiny surface doesn't limit hit tests, because cairo's fill test
// ignores surface size and clip.
cairo_t* scratchContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}
}  // namespace

bool operator==(const Path::Element& a, const Path::Element& b) {
    if (a.kind != b.kind) return false;
    for (int i = 0; i < pointCount(a.kind); ++i)
        if (!(a.points[i] == b.points[i])) return false;
    return true;
}

// The parts are read off the elements: equal elements make equal parts.
bool operator==(const Path& a, const Path& b) {
    return a.elements_ == b.elements_ && a.current_ == b.current_ && a.subpathStart_ == b.subpathStart_;
}

void Path::push(const Element& e) {
    elements_.push_back(e);
    measure(elements_.size() - 1);
}

// Parts run from one moveTo to the next (a part closed and drawn on from its start stays one).
void Path::measure(size_t index) {
    const Element& e = elements_[index];
    // Extremes start inverted, so the first point measured replaces all four. A part without
    // points keeps x0 above x1, which partBoxes and boundingBox test for.
    if (e.kind == Kind::moveTo || parts_.empty()) parts_.push_back({index, HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
    Part& part = parts_.back();
    for (int k = 0; k < pointCount(e.kind); ++k) {
        part.x0 = std::min(part.x0, e.points[k].x);
        part.y0 = std::min(part.y0, e.points[k].y);
        part.x1 = std::max(part.x1, e.points[k].x);
        part.y1 = std::max(part.y1, e.points[k].y);
    }
}

void Path::measureParts() {
    parts_.clear();
    for (size_t i = 0; i < elements_.size(); ++i) measure(i);
}

void Path::moveTo(CGPoint p) {
    push({Kind::moveTo, {p}});
    current_ = p;
    subpathStart_ = p;
}

void Path::ensureStart(CGPoint p) {
    // On an empty path lineTo({5, 5}) therefore stores a moveTo and a zero-length line, both at 5,
    // 5.
    if (!current_) moveTo(p);
}

void Path::lineTo(CGPoint p) {
    ensureStart(p);
    push({Kind::lineTo, {p}});
    current_ = p;
}

void Path::quadCurveTo(CGPoint control, CGPoint end) {
    ensureStart(control);
    push({Kind::quadTo, {control, end}});
    current_ = end;
}

void Path::curveTo(CGPoint c1, CGPoint c2, CGPoint end) {
    ensureStart(c1);
    push({Kind::curveTo, {c1, c2, end}});
    current_ = end;
}

void Path::closeSubpath() {
    if (!current_) return;
    push({Kind::close, {}});
    // Drawing can go on from the subpath's start without another moveTo.
    current_ = subpathStart_;
}

void Path::addArc(CGPoint c, double r, double start, double end, bool clockwise) {
    if (!std::isfinite(r) || !std::isfinite(start) || !std::isfinite(end)) return;
    r = std::abs(r);
    double sweep = end - start;
    // The sweep is brought within one turn in the direction asked for: more than a full turn is
    // cut to one circle, and the wrong sign wraps round. From 0 to -π/2 with increasing angles
    // becomes 3π/2; the clockwise branch mirrors this with negative sweeps.
    if (!clockwise) {
        if (sweep >= kTwoPi) sweep = kTwoPi;
        else if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
    } else {
        if (sweep <= -kTwoPi) sweep = -kTwoPi;
        else if (sweep > 0) sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
    }
    CGPoint first{c.x + r * std::cos(start), c.y + r * std::sin(start)};
    if (current_) lineTo(first);
    else moveTo(first);
    // One cubic per quarter turn or less. The 1e-9 keeps a quotient rounded to just over 3 from
    // adding a fourth piece, and max keeps one piece for a zero sweep, which would otherwise
    // divide by zero below.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (M_PI / 2) - 1e-9)));
    double step = sweep / pieces;
    // Length of the control arms as a share of the radius, laid along the tangent at each end; a
    // quarter turn gives about 0.5523. It takes the sign of step, which turns the arms round for
    // clockwise arcs.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    double a0 = start;
    for (int i = 0; i < pieces; ++i) {
        double a1 = a0 + step;
        CGPoint p0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
        CGPoint p3{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
        CGPoint c1{p0.x - k * r * std::sin(a0), p0.y + k * r * std::cos(a0)};
        CGPoint c2{p3.x + k * r * std::sin(a1), p3.y - k * r * std::cos(a1)};
        curveTo(c1, c2, p3);
        a0 = a1;
    }
}

void Path::addRect(const CGRect& rr) {
    CGRect r = rr.standardized();
    if (r.isNull()) return;
    moveTo({r.minX(), r.minY()});
    lineTo({r.maxX(), r.minY()});
    lineTo({r.maxX(), r.maxY()});
    lineTo({r.minX(), r.maxY()});
    closeSubpath();
}

void Path::addRoundedRect(const CGRect& rr, double cw, double ch) {
    CGRect r = rr.standardized();
    if (r.isNull()) return;
    // Both corner sizes share this limit: a 100 by 40 rect holds each of them to 20.
    double limit = std::min(r.width(), r.height()) / 2;
    cw = std::isfinite(cw) ? std::clamp(cw, 0.0, limit) : 0;
    ch = std::isfinite(ch) ? std::clamp(ch, 0.0, limit) : 0;
    // A plain rect has five elements and a rounded one ten, so interpolated gives nothing between
    // a zero and a non-zero corner size.
    if (cw == 0 || ch == 0) { addRect(r); return; }
    const double k = 0.5522847498;
    double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    moveTo({x0 + cw, y0});
    lineTo({x1 - cw, y0});
    curveTo({x1 - cw + k * cw, y0}, {x1, y0 + ch - k * ch}, {x1, y0 + ch});
    lineTo({x1, y1 - ch});
    curveTo({x1, y1 - ch + k * ch}, {x1 - cw + k * cw, y1}, {x1 - cw, y1});
    lineTo({x0 + cw, y1});
    curveTo({x0 + cw - k * cw, y1}, {x0, y1 - ch + k * ch}, {x0, y1 - ch});
    lineTo({x0, y0 + ch});
    curveTo({x0, y0 + ch - k * ch}, {x0 + cw - k * cw, y0}, {x0 + cw, y0});
    closeSubpath();
}

void Path::addEllipse(const CGRect& rr) {
    CGRect r = rr.standardized();
    if (r.isNull()) return;
    // The arm length addArc works out for a quarter turn, here scaled by each axis's own radius.
    const double k = 0.5522847498;
    double rx = r.width() / 2, ry = r.height() / 2, cx = r.midX(), cy = r.midY();
    moveTo({cx + rx, cy});
    curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    closeSubpath();
}

void Path::addPath(const Path& other, const AffineTransform& t) {
    // transformed returns a copy even for the identity, so a path can be added to itself while its
    // elements grow. Replaying through the drawing calls keeps the parts, current point and
    // subpath start in step.
    for (const Element& e : other.transformed(t).elements_) {
        switch (e.kind) {
        case Kind::moveTo: moveTo(e.points[0]); break;
        case Kind::lineTo: lineTo(e.points[0]); break;
        case Kind::quadTo: quadCurveTo(e.points[0], e.points[1]); break;
        case Kind::curveTo: curveTo(e.points[0], e.points[1], e.points[2]); break;
        case Kind::close: closeSubpath(); break;
        }
    }
}

std::optional<CGPoint> Path::currentPoint() const { return current_; }

CGRect Path::boundingBox() const {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const Part& part : parts_) {
        x0 = std::min(x0, part.x0);
        y0 = std::min(y0, part.y0);
        x1 = std::max(x1, part.x1);
        y1 = std::max(y1, part.y1);
    }
    if (x0 > x1) return CGRect::null();
    return CGRect(x0, y0, x1 - x0, y1 - y0);
}

std::vector<CGRect> Path::partBoxes() const {
    std::vector<CGRect> out;
    out.reserve(parts_.size());
    for (const Part& part : parts_)
        if (part.x0 <= part.x1) out.emplace_back(part.x0, part.y0, part.x1 - part.x0, part.y1 - part.y0);
    return out;
}

// No result tells the caller to go on with this path, as for an empty one. When no part reaches
// the area, an empty Path comes back instead.
std::optional<Path> Path::partsMeeting(const CGRect& area) const {
    // A path wholly inside the area (a repaint of the whole) keeps every part, and nothing is made.
    const CGRect all = boundingBox();
    if (all.isNull() || (all.minX() >= area.minX() && all.maxX() <= area.maxX() && all.minY() >= area.minY() && all.maxY() <= area.maxY()))
        return std::nullopt;
    // Touching edges count as meeting, so a flat part lying exactly on the border is kept.
    auto meets = [&](const Part& p) { return p.x0 <= area.maxX() && p.x1 >= area.minX() && p.y0 <= area.maxY() && p.y1 >= area.minY(); };
    std::vector<bool> kept(parts_.size());
    for (size_t i = 0; i < parts_.size(); ++i) kept[i] = meets(parts_[i]);
    if (std::all_of(kept.begin(), kept.end(), [](bool k) { return k; })) return std::nullopt;
    Path out;
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (!kept[i]) continue;
        // A part's elements run up to the next part's first, or to the end. With ten elements and
        // parts starting at 0 and 5, keeping only the second copies 5 to 9.
        const size_t from = parts_[i].first, to = i + 1 < parts_.size() ? parts_[i + 1].first : elements_.size();
        Part part = parts_[i];
        // Taken before the insert, while the output's size is still where the part will start; in
        // that example 5 becomes 0. The bounds carry over, as no point moves.
        part.first = out.elements_.size();
        out.parts_.push_back(part);
        out.elements_.insert(out.elements_.end(), elements_.begin() + long(from), elements_.begin() + long(to));
    }
    return out;
}

CGRect Path::pathBoundingBox() const {
    CGRect box = CGRect::null();
    auto add = [&box](CGPoint p) { box = box.unionWith(CGRect(p, {0, 0})); };
    CGPoint cur{0, 0};
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Kind::moveTo:
        case Kind::lineTo:
            cur = e.points[0];
            add(cur);
            break;
        case Kind::quadTo:
        case Kind::curveTo: {
            CGPoint p0 = cur, p1, p2, p3;
            if (e.kind == Kind::quadTo) {
                // A cubic whose control points lie two thirds of the way from each end to the
                // quadratic's control traces the same curve: ends 0 and 6 with control 3 give 2
                // and 4.
                p1 = lerp(p0, e.points[0], 2.0 / 3.0);
                p2 = lerp(e.points[1], e.points[0], 2.0 / 3.0);
                p3 = e.points[1];
            } else {
                p1 = e.points[0]; p2 = e.points[1]; p3 = e.points[2];
            }
            std::vector<double> ts;
            cubicExtrema(p0.x, p1.x, p2.x, p3.x, ts);
            cubicExtrema(p0.y, p1.y, p2.y, p3.y, ts);
            // Each t is an extremum in x or y alone, but its point lies on the curve, so adding it
            // whole can't overshoot. Heights 0, 1, 1, 0 top out at 0.75 here, where boundingBox
            // reports 1.
            for (double t : ts)
                if (t > 0 && t < 1) add(cubicAt(p0, p1, p2, p3, t));
            add(p3);
            cur = p3;
            break;
        }
        case Kind::close: break;
        }
    }
    return box;
}

Path Path::transformed(const AffineTransform& t) const {
    if (t.isIdentity()) return *this;
    Path out = *this;
    for (Element& e : out.elements_)
        for (CGPoint& p : e.points) p = t.apply(p);
    if (out.current_) out.current_ = t.apply(*out.current_);
    if (out.subpathStart_) out.subpathStart_ = t.apply(*out.subpathStart_);
    // The copied parts still hold the old bounds. Measuring the moved points also stays tighter
    // under rotation than turning the old boxes would.
    out.measureParts();
    return out;
}

void Path::appendTo(cairo_t* cr, CGPoint offset) const {
    const double ox = offset.x, oy = offset.y;
    // Kept without the offset, because the quadratic case mixes it with raw element points.
    CGPoint cur{0, 0};
    for (const Element& e : elements_) {
        switch (e.kind) {
        case Kind::moveTo: cairo_move_to(cr, e.points[0].x + ox, e.points[0].y + oy); cur = e.points[0]; break;
        case Kind::lineTo: cairo_line_to(cr, e.points[0].x + ox, e.points[0].y + oy); cur = e.points[0]; break;
        case Kind::quadTo: {
            CGPoint c1 = lerp(cur, e.points[0], 2.0 / 3.0), c2 = lerp(e.points[1], e.points[0], 2.0 / 3.0);
            cairo_curve_to(cr, c1.x + ox, c1.y + oy, c2.x + ox, c2.y + oy, e.points[1].x + ox, e.points[1].y + oy);
            cur = e.points[1];
            break;
        }
        case Kind::curveTo:
            cairo_curve_to(cr, e.points[0].x + ox, e.points[0].y + oy, e.points[1].x + ox, e.points[1].y + oy,
                           e.points[2].x + ox, e.points[2].y + oy);
            cur = e.points[2];
            break;
        case Kind::close: {
            cairo_close_path(cr);
            double x, y;
            // Closing puts cairo's current point at the subpath's start; taking the offset off
            // leads back to path coordinates.
            cairo_get_current_point(cr, &x, &y);
            cur = {x - ox, y - oy};
            break;
        }
        }
    }
}

bool Path::contains(CGPoint p, FillRule rule) const {
    cairo_t* cr = scratchContext();
    cairo_new_path(cr);
    appendTo(cr);
    // The rule persists on the shared context, so it is set on each call. Within two nested rects
    // drawn the same way round, winding says inside and even-odd outside.
    cairo_set_fill_rule(cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    bool inside = cairo_in_fill(cr, p.x, p.y);
    cairo_new_path(cr);
    return inside;
}

double Path::length() const {
    cairo_t* cr = scratchContext();
    cairo_new_path(cr);
    appendTo(cr);
    // The copy is independent of the context, so the scratch path can be cleared at once; it is
    // ours to destroy.
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    double total = 0, cx = 0, cy = 0, sx = 0, sy = 0;
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t* d = &flat->data[i];
        switch (d->header.type) {
        case CAIRO_PATH_MOVE_TO: cx = sx = d[1].point.x; cy = sy = d[1].point.y; break;
        case CAIRO_PATH_LINE_TO:
            total += std::hypot(d[1].point.x - cx, d[1].point.y - cy);
            cx = d[1].point.x; cy = d[1].point.y;
            break;
        case CAIRO_PATH_CLOSE_PATH:
            // The closing edge carries no point of its own. For a 10 by 20 rect the three lines
            // make 40 and this adds the last 20.
            total += std::hypot(sx - cx, sy - cy);
            cx = sx; cy = sy;
            break;
        default: break;
        }
    }
    cairo_path_destroy(flat);
    return total;
}

std::optional<Path> Path::interpolated(const Path& to, double t) const {
    if (elements_.size() != to.elements_.size()) return std::nullopt;
    Path out = *this;
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i].kind != to.elements_[i].kind) return std::nullopt;
        // t isn't clamped, so values outside 0 to 1 extrapolate.
        for (int k = 0; k < 3; ++k) out.elements_[i].points[k] = lerp(elements_[i].points[k], to.elements_[i].points[k], t);
    }
    if (current_ && to.current_) out.current_ = lerp(*current_, *to.current_, t);
    if (subpathStart_ && to.subpathStart_) out.subpathStart_ = lerp(*subpathStart_, *to.subpathStart_, t);
    out.measureParts();
    return out;
}

}  // namespace vorn
