#pragma once
// Path outlines for the shapes the skins draw, in the caller's coordinates (y grows downward), made
// of the plain points and rectangles. The drawing layer turns them into real paths and layers.
#include <algorithm>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn {

// A corner radius that a rounded shape of `rect` can really have: never negative, never more than
// half the shorter side.
inline double clampedRadius(const Rect& rect, double radius) {
    double limit = std::max(0.0, std::min(rect.w, rect.h) / 2);
    return std::clamp(radius, 0.0, limit);
}

// One step of an outline. Arcs follow the drawing convention of a point at angle t being
// (cx + r cos t, cy + r sin t); `clockwise` means the angle decreases along the arc.
struct SkinPathStep {
    enum class Kind { move, line, quad, arc, rect, close };
    Kind kind = Kind::move;
    Point to;          // move, line, quad: end point; arc: centre
    Point control;     // quad only
    double radius = 0;     // arc only
    double startDegrees = 0, endDegrees = 0;  // arc only
    bool clockwise = false;                   // arc only
    Rect rect;                            // rect only (a closed sub-path)
    friend bool operator==(const SkinPathStep&, const SkinPathStep&) = default;
};

struct SkinPath {
    std::vector<SkinPathStep> steps;

    SkinPath& move(double x, double y) { return add(step(SkinPathStep::Kind::move, x, y)); }
    SkinPath& line(double x, double y) { return add(step(SkinPathStep::Kind::line, x, y)); }
    SkinPath& quad(double x, double y, double cx, double cy) {
        SkinPathStep s = step(SkinPathStep::Kind::quad, x, y);
        s.control = {cx, cy};
        return add(s);
    }
    SkinPath& arc(double cx, double cy, double radius, double startDegrees, double endDegrees, bool clockwise) {
        SkinPathStep s = step(SkinPathStep::Kind::arc, cx, cy);
        s.radius = radius;
        s.startDegrees = startDegrees;
        s.endDegrees = endDegrees;
        s.clockwise = clockwise;
        return add(s);
    }
    SkinPath& rectangle(const Rect& r) {
        SkinPathStep s = step(SkinPathStep::Kind::rect, 0, 0);
        s.rect = r;
        return add(s);
    }
    SkinPath& close() { return add(step(SkinPathStep::Kind::close, 0, 0)); }

private:
    static SkinPathStep step(SkinPathStep::Kind kind, double x, double y) {
        SkinPathStep s;
        s.kind = kind;
        s.to = {x, y};
        return s;
    }
    SkinPath& add(SkinPathStep s) {
        steps.push_back(s);
        return *this;
    }
};

}  // namespace vorn
