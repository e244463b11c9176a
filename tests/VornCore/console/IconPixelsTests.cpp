/*
 * Tests the pixel work on application icons, done on plain RGBA byte buffers without any image
 * library. glyphMask turns an icon into a white mask, removing a uniform plate behind the glyph if
 * it finds one and falling back to the icon's alpha if not. phosphor tints pixels in place, and
 * phosphorKey names the tinted result for a cache.
 */
#include <gtest/gtest.h>

#include "VornCore/console/IconPixels.h"

namespace vorn {
namespace {

constexpr int N = IconPixels::maskSide;

// Starts fully clear, so a test paints only the areas it needs.
struct Icon {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(N) * N * 4, 0);
    // Premultiplied, as the bitmap holds it.
    void set(int x, int y, int r, int g, int b, int a) {
        size_t i = (size_t(y) * N + x) * 4;
        // Integer division drops the fraction, which keeps a colour byte from exceeding its alpha.
        px[i] = uint8_t(r * a / 255);
        px[i + 1] = uint8_t(g * a / 255);
        px[i + 2] = uint8_t(b * a / 255);
        px[i + 3] = uint8_t(a);
    }
    // The end coordinates are excluded: 100 to 156 paints 56 pixels a side.
    void fill(int x0, int y0, int x1, int y1, int r, int g, int b, int a) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) set(x, y, r, g, b, a);
    }
};

// Only alpha is read, since the mask is white and its alpha alone carries the shape.
int maskAt(const std::vector<uint8_t>& m, int x, int y) { return m[(size_t(y) * N + x) * 4 + 3]; }

TEST(ConsolePrimitivesGlyphMask, PlateRemovedGlyphKept) {
    Icon plate;
    plate.fill(0, 0, N, N, 200, 200, 200, 255);
    plate.fill(100, 100, 156, 156, 20, 20, 20, 255);  // the glyph on the plate
    plate.fill(60, 60, 70, 70, 210, 210, 210, 255);   // within 10 % of the plate: vanishes
    auto m = IconPixels::glyphMask(plate.px);
    EXPECT_EQ(maskAt(m, 128, 128), 255) << "the glyph shows fully";
    EXPECT_EQ(maskAt(m, 40, 40), 0) << "the plate vanishes";
    EXPECT_EQ(maskAt(m, 65, 65), 0);
    EXPECT_EQ(maskAt(m, 2, 128), 0) << "the rim never shows";
    size_t i = (size_t(128) * N + 128) * 4;
    EXPECT_EQ(m[i], 255) << "white, premultiplied";

    Icon noPlate;
    noPlate.fill(100, 100, 156, 156, 255, 0, 0, 128);
    auto alpha = IconPixels::glyphMask(noPlate.px);
    EXPECT_EQ(maskAt(alpha, 128, 128), 128) << "without a plate the mask is the alpha";
    EXPECT_EQ(maskAt(alpha, 10, 10), 0);

    // The clear bands are 7 pixels wide, so inset 33 lies inside them and the plate search meets
    // only clear pixels.
    Icon ring = plate;  // opaque everywhere but a clear ring along the sampled lines at inset 33
    ring.fill(30, 30, 226, 37, 0, 0, 0, 0);
    ring.fill(30, 219, 226, 226, 0, 0, 0, 0);
    ring.fill(30, 30, 37, 226, 0, 0, 0, 0);
    ring.fill(219, 30, 226, 226, 0, 0, 0, 0);
    auto ringed = IconPixels::glyphMask(ring.px);
    EXPECT_EQ(maskAt(ringed, 40, 40), 255) << "no plate found: the alpha shows";
    EXPECT_EQ(maskAt(ringed, 33, 100), 0);

    auto empty = IconPixels::glyphMask(Icon{}.px);
    EXPECT_EQ(maskAt(empty, 128, 128), 0);
    // A buffer that is too short must not be read past its end; the result still has full size.
    EXPECT_EQ(IconPixels::glyphMask({}).size(), size_t(N) * N * 4) << "a short buffer gives an empty mask";
}

TEST(ConsolePrimitivesPhosphor, PixelsAndCacheKey) {
    // One opaque red pixel and one clear pixel. The odd colour bytes under zero alpha show that
    // the second is skipped.
    std::vector<uint8_t> px{255, 0, 0, 255, 9, 9, 9, 0};
    IconPixels::phosphor(px, 1, 0.5, 0);
    EXPECT_EQ(px, (std::vector<uint8_t>{121, 60, 0, 255, 9, 9, 9, 0})) << "clear pixels stay as they are";
    EXPECT_EQ(IconPixels::phosphorKey("com.apple.Notes", 1, 0.5, 0), "com.apple.Notes|1.0,0.5,0.0");
    // Components keep enough digits that nearby tints get different keys.
    EXPECT_EQ(IconPixels::phosphorKey("x", 0.1, 1.0 / 3, 0.25), "x|0.1,0.3333333333333333,0.25");
}

}  // namespace
}  // namespace vorn
