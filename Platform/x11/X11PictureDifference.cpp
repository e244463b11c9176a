/*
 * Finds where two 32-bit pictures differ, as one bounding box and a list of smaller parts. Rows
 * are scanned top to bottom; the changed runs of nearby rows gather in a band, and closing the
 * band merges them into rectangles of the band's height. The parts are optional detail: when there
 * are none, rectangles() gives the box instead.
 */
#include "Platform/x11/X11PictureDifference.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vorn {

namespace {

constexpr int kBandRows = 32;     // rows a part spans at most
constexpr int kRunGap = 64;       // equal pixels that end a run of changed ones
constexpr size_t kMostParts = 256;  // past this many, the rectangle is sent whole

}  // namespace

std::vector<CGRect> PictureDifference::rectangles() const {
    std::vector<CGRect> out;
    if (parts.empty()) out.emplace_back(x0, y0, x1 - x0, y1 - y0);
    for (const Box& b : parts) out.emplace_back(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
    return out;
}

// Where `after` differs from `before` in the `w` × `h` pixels from (bx, by) of `before` and (ax, ay)
// of `after`; the result is in `before`'s pixels.
PictureDifference differenceOf(const Bitmap& before, int bx, int by, const Bitmap& after, int ax, int ay, int w, int h) {
    cairo_surface_t* a = before.surface();
    cairo_surface_t* b = after.surface();
    // Finishes pending cairo drawing, as the pixels are read straight from memory below.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    // The box starts inside out, so the first changed row sets all its edges.
    PictureDifference d{w, h, 0, 0, false, {}};
    int bandTop = -1, bandBottom = 0;
    std::vector<std::pair<int, int>> runs;
    auto closeBand = [&] {
        if (bandTop < 0) return;
        std::sort(runs.begin(), runs.end());
        for (size_t i = 0; i < runs.size();) {
            auto [l, r] = runs[i];
            // Sorted by left edge, runs merge in one pass: 10–20 and 70–80 are 50 apart and become
            // 10–80, while one starting at 144 is 64 away and opens a new part.
            for (++i; i < runs.size() && runs[i].first - r < kRunGap; ++i) r = std::max(r, runs[i].second);
            d.parts.push_back({l + bx, bandTop + by, r + bx, bandBottom + by});
        }
        runs.clear();
        bandTop = -1;
    };
    for (int y = 0; y < h; ++y) {
        if (bandTop >= 0 && y - bandTop >= kBandRows) closeBand();
        const uint32_t* ra = reinterpret_cast<const uint32_t*>(pa + (by + y) * sa) + bx;
        const uint32_t* rb = reinterpret_cast<const uint32_t*>(pb + (ay + y) * sb) + ax;
        // Besides saving work, this guarantees a differing pixel, without which the two unbounded
        // scans below would run off the row.
        if (std::memcmp(ra, rb, size_t(w) * 4) == 0) continue;
        int l = 0, r = w;
        while (ra[l] == rb[l]) ++l;
        while (ra[r - 1] == rb[r - 1]) --r;
        d.x0 = std::min(d.x0, l), d.x1 = std::max(d.x1, r);
        d.y0 = std::min(d.y0, y), d.y1 = y + 1;
        for (int x = l; x < r && !d.alpha; ++x) d.alpha = (ra[x] >> 24) != (rb[x] >> 24);
        if (bandTop < 0) bandTop = y;
        bandBottom = y + 1;
        for (int x = l; x < r;) {
            int last = x;
            // With a change at 10, one at 74 (63 equal pixels between) extends the run; one at 75
            // starts another, the same limit as in closeBand.
            for (int k = x; k < r && k - last <= kRunGap; ++k)
                if (ra[k] != rb[k]) last = k;
            runs.emplace_back(x, last + 1);
            x = last + 1;
            while (x < r && ra[x] == rb[x]) ++x;
        }
    }
    closeBand();
    if (d.parts.size() > kMostParts) d.parts.clear();
    // Only the box moves here; closeBand already shifted the parts.
    if (!d.empty()) d.x0 += bx, d.x1 += bx, d.y0 += by, d.y1 += by;
    return d;
}

PictureDifference differenceOf(const Bitmap& before, const Bitmap& after) {
    // `before` must be at least as large as `after`, whose size sets the area read from both.
    return differenceOf(before, 0, 0, after, 0, 0, after.width(), after.height());
}

}  // namespace vorn
