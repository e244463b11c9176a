#pragma once
// A vector path in the manner of CGPath: subpaths of lines, quadratic and cubic curves. Arcs,
// ellipses and rounded rectangles are stored as cubic curves, so every path transforms, measures and
// interpolates the same way. Paths are plain values.
#include <optional>
#include <vector>

#include "Platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace vorn {

enum class FillRule { winding, evenOdd };

class Path {
public:
    enum class Kind { moveTo, lineTo, quadTo, curveTo, close };
    struct Element {
        Kind kind;
        Point points[3];  // moveTo/lineTo: [0]; quadTo: control, end; curveTo: c1, c2, end
        friend bool operator==(const Element& a, const Element& b);
    };

    void moveTo(Point p);
    // A line, quadratic or cubic without a current point starts a subpath at its first point, as
    // Core Graphics would refuse to; we take the forgiving reading.
    void lineTo(Point p);
    void quadCurveTo(Point control, Point end);
    void curveTo(Point control1, Point control2, Point end);
    // Angles in radians measured from the +x axis towards +y. `clockwise` false sweeps increasing
    // angles (CGPath's flag). Joins the current point with a line to the arc's start.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
    // Corner sizes are clamped to half the shorter side (and to 0 from below): never a refusal.
    void addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight);
    void addRoundedRect(const Rect& r, double radius) { addRoundedRect(r, radius, radius); }
    void addEllipse(const Rect& r);
    void addPath(const Path& other, const AffineTransform& t = {});
    void closeSubpath();

    static Path rect(const Rect& r) { Path p; p.addRect(r); return p; }
    static Path roundedRect(const Rect& r, double radius) { Path p; p.addRoundedRect(r, radius); return p; }
    static Path ellipse(const Rect& r) { Path p; p.addEllipse(r); return p; }

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    std::optional<Point> currentPoint() const;
    // Bounds of every point, control points included (CGPathGetBoundingBox). Null rect when empty.
    Rect boundingBox() const;
    // Tight bounds of the drawn outline (CGPathGetPathBoundingBox). Null rect when empty.
    Rect pathBoundingBox() const;
    Path transformed(const AffineTransform& t) const;
    bool contains(Point p, FillRule rule = FillRule::winding) const;
    // Length of the outline with curves flattened; used for stroke start/end.
    double length() const;
    // Point-by-point mix of two paths of the same shape of elements; nothing when they differ.
    std::optional<Path> interpolated(const Path& to, double t) const;

    void appendTo(cairo_t* cr) const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    void ensureStart(Point p);
    std::vector<Element> elements_;
    std::optional<Point> current_;
    std::optional<Point> subpathStart_;
};

}  // namespace vorn
