// The fills the X desk finds in a changed box of pixels: rectangles of one value large enough to be
// worth a request, the rest as image pieces, and together they cover the box exactly once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/x11/X11FlatRuns.h"

namespace vorn::test {
namespace {

// A picture of `w` × `h` words (stride `w`) filled by `at(x, y)`.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> words;
    Picture(int width, int height, const std::function<uint32_t(int, int)>& at) : w(width), h(height), words(size_t(w * h)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) words[size_t(y * w + x)] = at(x, y);
    }
};

// A value of its own for every pixel, as text or a gradient gives.
uint32_t noiseAt(int x, int y) { return 0xff000000u | uint32_t(x * 7919 + y * 104729 + 1); }
bool inside(int x, int y, const PixelBox& b) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

constexpr uint32_t kRed = 0xffe04c33u, kBlue = 0xff3380ffu, kHalf = 0x80402010u;

TEST(X11FlatRuns, SplitsFlatRectanglesFromTheRestOfAChangedBox) {
    struct Case {
        const char* what;
        Picture picture;
        PixelBox box;
        std::vector<FlatFill> fills;    // in the order found: by where they end, then by x
        std::vector<PixelBox> images;  // when empty: not checked, only the cover
    };
    const std::vector<Case> cases{
        {"a box of one value is one fill", Picture(40, 10, [](int, int) { return kRed; }), {0, 0, 40, 10},
         {{{0, 0, 40, 10}, kRed}}, {}},
        {"a translucent value is filled with its alpha", Picture(20, 8, [](int, int) { return kHalf; }), {0, 0, 20, 8},
         {{{0, 0, 20, 8}, kHalf}}, {}},
        {"two segments of a rail with a gradient between them",
         Picture(100, 6, [](int x, int y) { return x < 40 ? kRed : x >= 60 ? kBlue : noiseAt(x, y); }), {0, 0, 100, 6},
         {{{0, 0, 40, 6}, kRed}, {{60, 0, 40, 6}, kBlue}},
         {{40, 0, 20, 6}}},
        {"a narrow upright segment joined down its rows",
         Picture(6, 80, [](int, int) { return kBlue; }), {0, 0, 6, 80}, {{{0, 0, 6, 80}, kBlue}}, {}},
        {"a segment with a text above it: the text's rows as one image",
         Picture(64, 12, [](int x, int y) { return y < 4 ? noiseAt(x, y) : kRed; }), {0, 0, 64, 12},
         {{{0, 4, 64, 8}, kRed}}, {{0, 0, 64, 4}}},
        {"a box inside a larger picture keeps the picture's coordinates",
         Picture(50, 40, [](int x, int y) { return inside(x, y, {10, 20, 30, 10}) ? kBlue : noiseAt(x, y); }),
         {10, 20, 30, 10}, {{{10, 20, 30, 10}, kBlue}}, {}},
        {"flat pieces smaller than a fill's worth stay image",
         Picture(40, 40, [](int x, int y) { return (x / 7 + y / 7) % 2 ? kRed : noiseAt(x, y); }),
         {0, 0, 40, 40}, {}, {{0, 0, 40, 40}}},
        {"runs of one value too short to fill, however many rows they span",
         Picture(3, 40, [](int, int) { return kRed; }), {0, 0, 3, 40}, {}, {{0, 0, 3, 40}}},
        {"fills that cover less than half the box: the box goes whole",
         Picture(100, 10, [](int x, int y) { return x < 30 ? kRed : noiseAt(x, y); }), {0, 0, 100, 10}, {},
         {{0, 0, 100, 10}}},
        {"text alone is one image", Picture(30, 20, noiseAt), {0, 0, 30, 20}, {}, {{0, 0, 30, 20}}},
    };
    for (const Case& c : cases) {
        FlatSplit split = splitFlatRuns(c.picture.words.data(), c.picture.w, c.box);
        EXPECT_EQ(split.fills, c.fills) << c.what;
        if (!c.images.empty()) {
            EXPECT_EQ(split.images, c.images) << c.what;
        }
        // Every pixel of the box is sent once, and a fill only where every pixel has its value.
        std::vector<int> sent(c.picture.words.size(), 0);
        for (const FlatFill& f : split.fills)
            for (int y = f.box.y; y < f.box.y + f.box.h; ++y)
                for (int x = f.box.x; x < f.box.x + f.box.w; ++x) {
                    ++sent[size_t(y * c.picture.w + x)];
                    ASSERT_EQ(c.picture.words[size_t(y * c.picture.w + x)], f.value) << c.what << " at " << x << "," << y;
                }
        for (const PixelBox& b : split.images)
            for (int y = b.y; y < b.y + b.h; ++y)
                for (int x = b.x; x < b.x + b.w; ++x) ++sent[size_t(y * c.picture.w + x)];
        for (int y = 0; y < c.picture.h; ++y)
            for (int x = 0; x < c.picture.w; ++x)
                ASSERT_EQ(sent[size_t(y * c.picture.w + x)], inside(x, y, c.box) ? 1 : 0) << c.what << " at " << x << "," << y;
    }
}

}  // namespace
}  // namespace vorn::test
