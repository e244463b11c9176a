#include <gtest/gtest.h>

#include "VornCore/documents/ChromeStripLayout.h"

namespace vorn {
namespace {

using L = ChromeStripLayout::Input;

// A name 8 points a character wide, 20 high, fitted by cutting characters.
L strip(double width, std::string name, double pathWidth) {
    L in;
    in.width = width;
    in.copyPill = 50;
    in.sizePill = 40;
    in.kindPill = 60;
    in.hasName = !name.empty();
    in.fitName = [name](double room) { return std::pair{std::min(room, name.size() * 8.0), 20.0}; };
    in.emptyNameHeight = 0;
    in.hasPath = pathWidth > 0;
    in.pathWidth = pathWidth;
    in.pathHeight = 12;
    return in;
}

TEST(ChromeStrip, GeometryForWidthsAndTexts) {
    // Empty texts: caps, pills from the right, the bar from 52 to 14 left of the leftmost pill.
    auto f = ChromeStripLayout::place(strip(600, "", 0));
    EXPECT_EQ(f.leftCap, (Rect{10, 7, 26, 16}));
    EXPECT_EQ(f.endCap, (Rect{564, 7, 26, 16}));
    EXPECT_EQ(f.copy, (Rect{506, 7, 50, 16}));
    EXPECT_EQ(f.size, (Rect{460, 7, 40, 16}));
    EXPECT_EQ(f.kind, (Rect{394, 7, 60, 16}));
    EXPECT_EQ(f.bar, (Rect{52, 7, 394 - 14 - 52, 16}));
    EXPECT_EQ(f.name.w, 0);

    // Only COPY labelled: the bar ends 14 left of it.
    L only = strip(600, "", 0);
    only.sizePill = only.kindPill = 0;
    f = ChromeStripLayout::place(only);
    EXPECT_EQ(f.size, Rect{});
    EXPECT_EQ(f.bar.maxX(), 506 - 14);

    struct Case {
        double width;
        std::string name;
        double pathWidth;
        double nameW, pathW, barX, barW;
    };
    // m = width - 212 after the three pills.
    const Case cases[] = {
        {296, "doc.md", 100, 0, 0, 52, 24},      // m = 84: no room for the name, none for the path
        {312, "doc.md", 100, 16, 0, 68, 24},     // room 16: the name cut to it, the path needs 60 of bar
        {612, "doc.md", 100, 50, 102, 212, 180}, // the whole path, plenty of bar beside it
        {412, "doc.md", 100, 50, 24, 134, 58},   // the path cut so that 60 of bar would remain
        {612, "doc.md", 400, 50, 224, 334, 58},
        {269, "", 0, 0, 0, 0, 0},                // m = 57: 3 points short of a bar
    };
    for (const auto& c : cases) {
        auto got = ChromeStripLayout::place(strip(c.width, c.name, c.pathWidth));
        EXPECT_EQ(got.name.w, c.nameW) << c.width << " " << c.pathWidth;
        EXPECT_EQ(got.path.w, c.pathW) << c.width << " " << c.pathWidth;
        EXPECT_EQ(got.bar.x, c.barX) << c.width << " " << c.pathWidth;
        EXPECT_EQ(got.bar.w, c.barW) << c.width << " " << c.pathWidth;
    }
}

TEST(ChromeStrip, CopyHitAreaReachesFourAcrossAndSixUp) {
    Rect hit = ChromeStripLayout::copyHitArea({100, 7, 50, 16});
    EXPECT_TRUE(hit.contains({96, 1}));
    EXPECT_TRUE(hit.contains({154, 29}));
    EXPECT_FALSE(hit.contains({95.5, 10}));
    EXPECT_FALSE(hit.contains({120, 29.5}));
}

}  // namespace
}  // namespace vorn
