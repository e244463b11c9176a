// A client's _NET_WM_ICON: the picture that fits the size shown (the smallest at least that large,
// else the largest), whatever order the client wrote them in; a property cut short, with a zero or
// huge side, or a size that runs past its end keeps what was whole before it; colours premultiplied.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/x11/NetWmIcon.h"

namespace vorn::x11 {
namespace {

// One picture of `w` × `h` pixels, all `colour`.
std::vector<uint32_t> picture(uint32_t w, uint32_t h, uint32_t colour) {
    std::vector<uint32_t> out = {w, h};
    out.insert(out.end(), size_t(w) * h, colour);
    return out;
}
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(NetWmIcon, ThePictureThatFitsIsPickedAndBrokenTailsKeepWhatWasWhole) {
    const auto small = picture(16, 16, 0xff00ff00), middle = picture(48, 48, 0xffff0000), large = picture(128, 64, 0xff0000ff);
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        uint32_t wanted;
        uint32_t width, height;  // 0: none
    };
    const Case cases[] = {
        {"the smallest that covers the size", small + large + middle, 32, 48, 48},
        {"a picture covers only with both sides", small + picture(200, 8, 0xffffffff) + middle, 40, 48, 48},
        {"none covers a side: the largest", middle + large, 96, 128, 64},
        {"none covers: the largest", middle + small, 256, 48, 48},
        {"one picture, whatever its size", small, 256, 16, 16},
        {"a tail shorter than its size", middle + std::vector<uint32_t>{64, 64, 1, 2, 3}, 256, 48, 48},
        {"a size past the end comes first", std::vector<uint32_t>{1000, 1000, 7}, 16, 0, 0},
        {"a zero side ends the reading", small + std::vector<uint32_t>{0, 5} + large, 256, 16, 16},
        {"a side of 2^32 - 1 ends it", small + std::vector<uint32_t>{0xffffffff, 0xffffffff, 1}, 256, 16, 16},
        {"an over-large picture is passed over", picture(2000, 1, 0xffffffff) + small, 256, 16, 16},
        {"a lone width", std::vector<uint32_t>{16}, 16, 0, 0},
        {"nothing", {}, 16, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto icon = NetWmIcon::pick(c.words.data(), c.words.size(), c.wanted);
        if (!c.width) {
            EXPECT_FALSE(icon);
            continue;
        }
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->width, c.width);
        EXPECT_EQ(icon->height, c.height);
        EXPECT_EQ(icon->argb.size(), size_t(c.width) * c.height);
    }
    EXPECT_FALSE(NetWmIcon::pick(nullptr, 4, 16));
}

TEST(NetWmIcon, ColoursAreMultipliedByTheirAlpha) {
    const std::vector<uint32_t> words = {4, 1, 0xffff8000, 0x80ff8000, 0x00ffffff, 0x40404040};
    auto icon = NetWmIcon::pick(words.data(), words.size(), 1);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->argb[1], 0x80ff8000u) << "kept as written";
    EXPECT_EQ(icon->premultiplied(), (std::vector<uint32_t>{0xffff8000, 0x80804000, 0x00000000, 0x40101010}));
}

}  // namespace
}  // namespace vorn::x11
