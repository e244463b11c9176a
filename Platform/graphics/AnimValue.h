#pragma once
// The value of an animatable layer property, as an animation holds it (the `id` of a Core Animation
// from- or to-value). Empty means "no value" (a nil path or colour).
#include <optional>
#include <variant>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Path.h"

namespace vorn {

using AnimValue = std::variant<std::monostate, double, Point, Size, Rect, Color, AffineTransform, Path,
                               std::vector<Color>, std::vector<double>, bool>;

// Mixes two values of the same kind; values that cannot be mixed (different kinds, paths of
// different shapes, lists of different lengths) switch from `a` to `b` half way.
AnimValue interpolate(const AnimValue& a, const AnimValue& b, double t);

// Writes `v` into `out` when it holds a T; false (and `out` untouched) otherwise.
template <class T>
bool assignValue(const AnimValue& v, T& out) {
    if (auto p = std::get_if<T>(&v)) {
        out = *p;
        return true;
    }
    return false;
}

// An optional property (a colour or path that may be unset): empty clears it.
template <class T>
bool assignOptional(const AnimValue& v, std::optional<T>& out) {
    if (auto p = std::get_if<T>(&v)) {
        out = *p;
        return true;
    }
    if (std::holds_alternative<std::monostate>(v)) {
        out.reset();
        return true;
    }
    return false;
}

template <class T>
AnimValue optionalValue(const std::optional<T>& v) {
    return v ? AnimValue(*v) : AnimValue();
}

// The numeric difference used for `byValue` (a + b); `a` when the kinds cannot be added.
AnimValue addValues(const AnimValue& a, const AnimValue& b);

}  // namespace vorn
