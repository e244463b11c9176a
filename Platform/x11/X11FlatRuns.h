#pragma once
// What of a changed box of pixels the X desk can send as fills rather than as image data: most of
// what its own windows change is flat colour (a rail's segments fading, a block's new colour), and a
// rectangle of one pixel value costs the server a dozen bytes as a fill against four a pixel as an
// image. Pure: works on 32-bit pixel words as the picture holds them and talks to no server.
#include <cstdint>
#include <vector>

namespace vorn {

struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelBox&) const = default;
};

struct FlatFill {
    PixelBox box;
    uint32_t value = 0;  // the raw pixel word, as the picture holds it
    bool operator==(const FlatFill&) const = default;
};

// The box cut into rectangles of one value (fills) and the rest (images); together they cover the
// box exactly once. No fills when they would not cover enough of the box to be worth the extra
// requests: then the images are the box alone.
struct FlatSplit {
    std::vector<FlatFill> fills;
    std::vector<PixelBox> images;
};

// The smallest rectangle of one value, in pixels, worth a fill of its own (smaller ones go as image).
constexpr int kFlatFillLeastPixels = 64;
// The shortest run of one value in a row that may be part of a fill.
constexpr int kFlatRunLeastLength = 4;

// Splits `box` of the picture whose row `y` starts at `pixels + y * stride` (stride in pixel words):
// runs of one value (at least kFlatRunLeastLength long) in each row, runs with the same ends and
// value in the rows below joined into rectangles, those of at least `leastPixels` sent as fills when
// together they cover at least half of the box.
FlatSplit splitFlatRuns(const uint32_t* pixels, int stride, const PixelBox& box,
                        int leastPixels = kFlatFillLeastPixels);

}  // namespace vorn
