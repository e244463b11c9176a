/*
 * Mixes and adds animation values by visiting two variants at once, so that overload resolution
 * picks the rule for each pair of kinds. Kinds with a numeric rule are handled component by
 * component. The remaining pairs reach a template, which switches half way when mixing and keeps
 * the first value when adding.
 */
#include "Platform/graphics/AnimValue.h"

namespace vorn {

namespace {
// t is not limited to 0…1: from 0 to 10 at t = 1.1 gives 11, which lets a spring overshoot its
// target.
double mix(double a, double b, double t) { return a + (b - a) * t; }
Color mix(const Color& a, const Color& b, double t) {
    return {mix(a.red, b.red, t), mix(a.green, b.green, t), mix(a.blue, b.blue, t), mix(a.alpha, b.alpha, t)};
}

struct Mixer {
    double t;
    AnimValue operator()(double a, double b) const { return mix(a, b, t); }
    AnimValue operator()(Point a, Point b) const { return Point{mix(a.x, b.x, t), mix(a.y, b.y, t)}; }
    AnimValue operator()(Size a, Size b) const { return Size{mix(a.width, b.width, t), mix(a.height, b.height, t)}; }
    AnimValue operator()(const Rect& a, const Rect& b) const {
        return Rect(mix(a.origin.x, b.origin.x, t), mix(a.origin.y, b.origin.y, t), mix(a.size.width, b.size.width, t),
                    mix(a.size.height, b.size.height, t));
    }
    AnimValue operator()(const Color& a, const Color& b) const { return mix(a, b, t); }
    // The six matrix entries are mixed separately, not as angle and scale. Half way between the
    // identity and a half turn, entries 1 and -1 meet at 0, so the shape shrinks to a point there.
    AnimValue operator()(const AffineTransform& a, const AffineTransform& b) const {
        return AffineTransform{mix(a.a, b.a, t), mix(a.b, b.b, t), mix(a.c, b.c, t), mix(a.d, b.d, t), mix(a.tx, b.tx, t), mix(a.ty, b.ty, t)};
    }
    AnimValue operator()(const Path& a, const Path& b) const {
        // An empty result means the two paths cannot be blended, and the switch half way applies.
        if (auto p = a.interpolated(b, t)) return *p;
        return t < 0.5 ? a : b;
    }
    AnimValue operator()(const std::vector<Color>& a, const std::vector<Color>& b) const {
        // Lists are mixed index by index, which needs equal lengths.
        if (a.size() != b.size()) return t < 0.5 ? a : b;
        std::vector<Color> out(a.size());
        for (size_t i = 0; i < a.size(); ++i) out[i] = mix(a[i], b[i], t);
        return out;
    }
    AnimValue operator()(const std::vector<double>& a, const std::vector<double>& b) const {
        if (a.size() != b.size()) return t < 0.5 ? a : b;
        std::vector<double> out(a.size());
        for (size_t i = 0; i < a.size(); ++i) out[i] = mix(a[i], b[i], t);
        return out;
    }
    // Catches mixed kinds, bools and empty values. A double paired with a bool also lands here,
    // because the template matches exactly while the double overload would need a conversion.
    template <class A, class B>
    AnimValue operator()(const A& a, const B& b) const {
        if (t < 0.5) return a;
        return b;
    }
};

struct Adder {
    AnimValue operator()(double a, double b) const { return a + b; }
    AnimValue operator()(Point a, Point b) const { return Point{a.x + b.x, a.y + b.y}; }
    AnimValue operator()(Size a, Size b) const { return Size{a.width + b.width, a.height + b.height}; }
    AnimValue operator()(const Rect& a, const Rect& b) const {
        return Rect(a.origin.x + b.origin.x, a.origin.y + b.origin.y, a.size.width + b.size.width, a.size.height + b.size.height);
    }
    AnimValue operator()(const Color& a, const Color& b) const {
        return Color{a.red + b.red, a.green + b.green, a.blue + b.blue, a.alpha + b.alpha};
    }
    // Transforms, paths, lists and bools have no sum here, even when both sides are of the same
    // kind, so `a` comes back unchanged.
    template <class A, class B>
    AnimValue operator()(const A& a, const B&) const { return a; }
};
}  // namespace

AnimValue interpolate(const AnimValue& a, const AnimValue& b, double t) { return std::visit(Mixer{t}, a, b); }

AnimValue addValues(const AnimValue& a, const AnimValue& b) { return std::visit(Adder{}, a, b); }

}  // namespace vorn
