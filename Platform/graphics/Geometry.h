/*
 * Carries the arithmetic for positions, areas and coordinate changes in small value types compared
 * member by member, without tolerance. A Rect may hold negative sizes, so its edge accessors order
 * the two sides and the set operations build on those. A null Rect, marked by an infinite origin,
 * means no area at all: intersection and too large an inset return it, and unionWith ignores it.
 * AffineTransform combines steps through concatenating, where the left operand acts first, and
 * then maps points, sizes or rectangles.
 */
#pragma once
// Points, sizes, rectangles and affine transforms in the manner of Core Graphics. Units are points;
// the origin is at the top left and y grows downwards everywhere in the graphics code.
#include <algorithm>
#include <cmath>

namespace vorn {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // Infinity survives finite offsets, so a moved null stays null. A zero-width rectangle at a
    // finite origin is empty but not null, and unionWith still stretches to take in its position.
    static Rect null() { return Rect(INFINITY, INFINITY, 0, 0); }
    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    // Like Core Graphics, the edge accessors work on the standardized rectangle (negative sizes allowed).
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    Point center() const { return {midX(), midY()}; }

    Rect standardized() const { return isNull() ? *this : Rect(minX(), minY(), width(), height()); }
    // Positive amounts shrink and negative ones grow. A width of 10 inset by 6 would become -2, so
    // the result is null; inset by 5 it becomes 0, which is empty but not null.
    Rect insetBy(double dx, double dy) const {
        Rect r = standardized();
        r.origin.x += dx; r.origin.y += dy; r.size.width -= 2 * dx; r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0) return null();
        return r;
    }
    Rect offsetBy(double dx, double dy) const { return Rect(origin.x + dx, origin.y + dy, size.width, size.height); }
    // Half-open: the near edges belong to the rectangle and the far ones do not, so a point on the
    // border between two adjacent rectangles falls in just one of them.
    bool contains(Point p) const { return !isNull() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool contains(const Rect& r) const {
        return !isNull() && !r.isNull() && r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& r) const { return !intersection(r).isNull(); }
    Rect intersection(const Rect& r) const {
        if (isNull() || r.isNull()) return null();
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        // The strict comparison lets touching rectangles meet: (0, 0, 10, 10) and (10, 0, 5, 5)
        // give (10, 0, 0, 5), which is not null, so intersects answers true.
        if (x1 < x0 || y1 < y0) return null();
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    Rect unionWith(const Rect& r) const {
        if (isNull()) return r.standardized();
        if (r.isNull()) return standardized();
        double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        double x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// [a b 0; c d 0; tx ty 1] acting on row vectors, exactly like CGAffineTransform.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }

    bool isIdentity() const { return *this == AffineTransform{}; }
    // this, then t (CGAffineTransformConcat(this, t)).
    AffineTransform concatenating(const AffineTransform& t) const {
        // Order matters: scale(2, 2).concatenating(translation(10, 0)) takes (1, 1) to (12, 2),
        // whereas scale(2, 2).translatedBy(10, 0) moves first and gives (22, 2).
        return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
                tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
    }
    // Applies a translation/scale/rotation before this transform, like CGAffineTransformTranslate.
    AffineTransform translatedBy(double x, double y) const { return translation(x, y).concatenating(*this); }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }
    // The identity when the transform cannot be inverted, as Core Graphics answers.
    AffineTransform inverted() const {
        double det = a * d - b * c;
        if (det == 0 || !std::isfinite(det)) return *this;
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size has no position, so the translation is left out; a flip or rotation can make the
    // result negative.
    Size apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Gives the upright box around the four mapped corners: a quarter turn by rotation takes (0,
    // 0, 10, 20) to (-20, 0, 20, 10).
    Rect apply(const Rect& r) const {
        if (r.isNull()) return r;
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) { x0 = std::min(x0, q.x); x1 = std::max(x1, q.x); y0 = std::min(y0, q.y); y1 = std::max(y1, q.y); }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace vorn
