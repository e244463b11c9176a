/*
 * Decodes a client's size hints and applies them to a wanted size. Decoding leaves a hint empty
 * unless its flag is set, its words are there and its values make sense, so fit() can test each
 * one simply by presence. The order of steps in fit() matters: a later step may undo an earlier
 * one, so minimum and maximum hold even where they break the aspect or the increments.
 */
#include "Platform/x11/SizeHints.h"

#include <algorithm>
#include <cmath>

namespace vorn::x11 {

namespace {

enum Flag : uint32_t {
    PMinSize = 1 << 4,
    PMaxSize = 1 << 5,
    PResizeInc = 1 << 6,
    PAspect = 1 << 7,
    PBaseSize = 1 << 8,
};

// The words are read as signed. One side that is not positive becomes 0 and the other is kept, so
// (-5, 300) gives (0, 300); the pair is dropped only when neither side is positive.
std::optional<CGSize> pairAt(const uint32_t* words, size_t count, size_t index, bool present) {
    if (!present || index + 1 >= count) return std::nullopt;
    int32_t w = int32_t(words[index]);
    int32_t h = int32_t(words[index + 1]);
    if (w <= 0 && h <= 0) return std::nullopt;
    return CGSize{double(std::max(w, 0)), double(std::max(h, 0))};
}

}  // namespace

SizeHints SizeHints::fromWords(const uint32_t* words, size_t count) {
    SizeHints h;
    if (!words || count == 0) return h;
    uint32_t flags = words[0];
    h.min = pairAt(words, count, 5, flags & PMinSize);
    h.max = pairAt(words, count, 7, flags & PMaxSize);
    h.increment = pairAt(words, count, 9, flags & PResizeInc);
    auto minAspect = pairAt(words, count, 11, flags & PAspect);
    auto maxAspect = pairAt(words, count, 13, flags & PAspect);
    // Both limits are kept or neither, and with heights above 0, because fit() divides by them.
    if (minAspect && maxAspect && minAspect->height > 0 && maxAspect->height > 0) {
        h.minAspect = minAspect;
        h.maxAspect = maxAspect;
    }
    h.base = pairAt(words, count, 15, flags & PBaseSize);
    return h;
}

bool SizeHints::fixed() const {
    return min && max && min->width > 0 && min->height > 0 && min->width == max->width && min->height == max->height;
}

CGSize SizeHints::fit(CGSize wanted) const {
    // The base size falls back to the minimum, and the minimum to the base.
    CGSize baseSize = base ? *base : min ? *min : CGSize{0, 0};
    CGSize minSize = min ? *min : base ? *base : CGSize{0, 0};
    double w = std::floor(std::max(wanted.width, 1.0));
    double h = std::floor(std::max(wanted.height, 1.0));

    // The aspect limits apply to the part of the size above the base.
    if (minAspect && maxAspect) {
        // At least 1, so the ratio stays defined when the wanted size is no larger than the base.
        double aw = std::max(w - baseSize.width, 1.0);
        double ah = std::max(h - baseSize.height, 1.0);
        double lo = minAspect->width / minAspect->height;
        double hi = maxAspect->width / maxAspect->height;
        // Too wide a size loses width, too tall a one loses height. With no base and both limits
        // 16:9, 1920×1000 has ratio 1.92, so the width becomes floor(1777.8 + 0.5) = 1778.
        if (aw / ah > hi) aw = std::floor(ah * hi + 0.5);
        else if (lo > 0 && aw / ah < lo) ah = std::floor(aw / lo + 0.5);
        w = aw + baseSize.width;
        h = ah + baseSize.height;
    }
    if (increment) {
        // Rounds down to whole steps above the base: base 4, increment 7 and width 100 give 4 + 13
        // × 7 = 95.
        if (increment->width > 1 && w > baseSize.width)
            w = baseSize.width + std::floor((w - baseSize.width) / increment->width) * increment->width;
        if (increment->height > 1 && h > baseSize.height)
            h = baseSize.height + std::floor((h - baseSize.height) / increment->height) * increment->height;
    }
    w = std::max(w, minSize.width);
    h = std::max(h, minSize.height);
    // Applied after the minimum, so the maximum wins if the two contradict. A side of 0 sets no
    // limit.
    if (max && max->width > 0) w = std::min(w, max->width);
    if (max && max->height > 0) h = std::min(h, max->height);
    return {std::max(w, 1.0), std::max(h, 1.0)};
}

}  // namespace vorn::x11
