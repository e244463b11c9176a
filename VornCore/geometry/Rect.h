#pragma once
// The one plain rectangle of the application's logic, and its corner point. Coordinates are points
// with the origin at the top left and y growing downwards; "top" is the smaller y, "left" the smaller
// x. The layout engine, the skins' shapes and the chrome all speak in these.

namespace vorn {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    constexpr double minX() const { return x; }
    constexpr double maxX() const { return x + w; }
    constexpr double minY() const { return y; }
    constexpr double maxY() const { return y + h; }
    constexpr double midX() const { return x + w * 0.5; }
    constexpr double midY() const { return y + h * 0.5; }

    // Shrinks every side by d; sizes never go below 0.
    Rect inset(double d) const;
    Rect inset(double left, double top, double right, double bottom) const;
    // Moves the left and right sides in by dx and the top and bottom by dy, as drawing code does:
    // negative values grow the rectangle, and sizes are not held at 0.
    constexpr Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, w - 2 * dx, h - 2 * dy}; }
    // Points on the edges are inside.
    bool contains(Point p) const;
    // Rectangles that only share an edge or a corner do not intersect.
    bool intersects(const Rect& o) const;
    // Each of x, y, w and h differs from o's by at most d.
    bool within(const Rect& o, double d) const;

    bool operator==(const Rect&) const = default;
};

}  // namespace vorn
