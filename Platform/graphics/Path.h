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
        CGPoint points[3];  // moveTo/lineTo: [0]; quadTo: control, end; curveTo: c1, c2, end
        friend bool operator==(const Element& a, const Element& b);
    };

    void moveTo(CGPoint p);
    // A line, quadratic or cubic without a current point starts a subpath at its first point, as
    // Core Graphics would refuse to; we take the forgiving reading.
    void lineTo(CGPoint p);
    void quadCurveTo(CGPoint control, CGPoint end);
    void curveTo(CGPoint control1, CGPoint control2, CGPoint end);
    // Angles in radians measured from the +x axis towards +y. `clockwise` false sweeps increasing
    // angles (CGPath's flag). Joins the current point with a line to the arc's start.
    void addArc(CGPoint center, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const CGRect& r);
    // Corner sizes are clamped to half the shorter side (and to 0 from below): never a refusal.
    void addRoundedRect(const CGRect& r, double cornerWidth, double cornerHeight);
    void addRoundedRect(const CGRect& r, double radius) { addRoundedRect(r, radius, radius); }
    void addEllipse(const CGRect& r);
    void addPath(const Path& other, const AffineTransform& t = {});
    void closeSubpath();

    static Path rect(const CGRect& r) { Path p; p.addRect(r); return p; }
    static Path roundedRect(const CGRect& r, double radius) { Path p; p.addRoundedRect(r, radius); return p; }
    static Path ellipse(const CGRect& r) { Path p; p.addEllipse(r); return p; }

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    std::optional<CGPoint> currentPoint() const;
    // Bounds of every point, control points included (CGPathGetBoundingBox). Null rect when empty.
    CGRect boundingBox() const;
    // The path without the parts (from one moveTo to the next) whose points, control points included,
    // all lie outside `area`: those add nothing inside it to a fill, by either rule. None when every
    // part reaches it.
    std::optional<Path> partsMeeting(const CGRect& area) const;
    // The bounds of each part in turn, control points included: a filled path draws only inside them.
    std::vector<CGRect> partBoxes() const;
    // Tight bounds of the drawn outline (CGPathGetPathBoundingBox). Null rect when empty.
    CGRect pathBoundingBox() const;
    Path transformed(const AffineTransform& t) const;
    bool contains(CGPoint p, FillRule rule = FillRule::winding) const;
    // Length of the outline with curves flattened; used for stroke start/end.
    double length() const;
    // CGPoint-by-point mix of two paths of the same shape of elements; nothing when they differ.
    std::optional<Path> interpolated(const Path& to, double t) const;

    // Into cairo's current path, every point moved by `offset` (a translation the caller keeps out of
    // cairo's matrix).
    void appendTo(cairo_t* cr, CGPoint offset = {}) const;

    friend bool operator==(const Path& a, const Path& b);

private:
    // Each part's first element and the extremes of its points, control points included, kept as the
    // path is built: a renderer asks for the bounds and for the parts that reach what it draws on
    // every paint of a shape, and a path of many parts would otherwise be read whole each time.
    struct Part {
        size_t first;
        double x0, y0, x1, y1;
    };
    void ensureStart(CGPoint p);
    void push(const Element& e);
    // Takes element `index` into the bounds of its part (a moveTo begins one).
    void measure(size_t index);
    void measureParts();
    std::vector<Element> elements_;
    std::vector<Part> parts_;
    std::optional<CGPoint> current_;
    std::optional<CGPoint> subpathStart_;
};

}  // namespace vorn
