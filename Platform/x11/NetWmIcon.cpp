/*
 * Chooses one picture from a raw icon property and converts its pixels for drawing. The pick walks
 * the pictures by their size headers, remembers only the offset and size of the best so far, and
 * copies pixels once at the end.
 */
#include "Platform/x11/NetWmIcon.h"

namespace vorn::x11 {

std::optional<NetWmIcon> NetWmIcon::pick(const uint32_t* words, size_t count, uint32_t wanted) {
    if (!words) return std::nullopt;
    std::optional<size_t> best;
    uint32_t bestWidth = 0, bestHeight = 0;
    auto better = [&](uint32_t w, uint32_t h) {
        if (!best) return true;
        const bool fits = w >= wanted && h >= wanted, bestFits = bestWidth >= wanted && bestHeight >= wanted;
        if (fits != bestFits) return fits;
        const uint64_t area = uint64_t(w) * h, bestArea = uint64_t(bestWidth) * bestHeight;
        // Equal areas keep the earlier picture. With 32 wanted, 48×48 beats 64×64, and either
        // beats 16×16.
        return fits ? area < bestArea : area > bestArea;
    };
    size_t at = 0;
    // The break below keeps `at` from passing `count`, so this unsigned subtraction cannot wrap.
    while (count - at >= 2) {
        const uint32_t w = words[at], h = words[at + 1];
        // In 64 bits the product of two 32-bit sides cannot wrap and slip under the length check.
        const uint64_t pixels = uint64_t(w) * h;
        if (w == 0 || h == 0 || pixels > count - at - 2) break;
        // A picture over the side limit is not chosen, but its pixels are still stepped over, so
        // those after it are read.
        if (w <= kLargestSide && h <= kLargestSide && better(w, h)) {
            best = at;
            bestWidth = w;
            bestHeight = h;
        }
        at += 2 + size_t(pixels);
    }
    if (!best) return std::nullopt;
    NetWmIcon icon;
    icon.width = bestWidth;
    icon.height = bestHeight;
    icon.argb.assign(words + *best + 2, words + *best + 2 + size_t(bestWidth) * bestHeight);
    return icon;
}

std::vector<uint32_t> NetWmIcon::premultiplied() const {
    std::vector<uint32_t> out;
    out.reserve(argb.size());
    for (uint32_t p : argb) {
        const uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: channel 3 at alpha 128 is 384 / 255 = 1.51, and
        // (384 + 127) / 255 gives 2.
        auto channel = [&](int shift) { return (((p >> shift) & 0xff) * a + 127) / 255; };
        out.push_back(a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
    }
    return out;
}

}  // namespace vorn::x11
