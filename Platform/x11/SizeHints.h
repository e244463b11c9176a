#pragma once
// A client's size constraints (the ICCCM WM_NORMAL_HINTS property) and how a window manager fits a
// wanted size to them: aspect, then whole increments over the base size, then minimum and maximum.
// This is how a real window takes or partly refuses a size: an xterm snaps to its cell grid, a window
// with min = max keeps its size.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "Platform/desk/CGGeometry.h"

namespace vorn::x11 {

struct SizeHints {
    std::optional<CGSize> min;
    std::optional<CGSize> max;
    std::optional<CGSize> base;
    std::optional<CGSize> increment;
    // Width over height, as (numerator, denominator) pairs.
    std::optional<CGSize> minAspect;
    std::optional<CGSize> maxAspect;

    // From the property's 32-bit words (flags, 4 obsolete, min, max, increments, aspects, base,
    // gravity); a short or odd property gives what it holds. Zero or negative values are ignored.
    static SizeHints fromWords(const uint32_t* words, size_t count);

    // Min = max: the window has one size only.
    bool fixed() const;
    // The size the window takes when `wanted` is asked for.
    CGSize fit(CGSize wanted) const;
};

}  // namespace vorn::x11
