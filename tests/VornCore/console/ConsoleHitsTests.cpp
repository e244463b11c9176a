/*
 * Checks how a point on the console is turned into an action, a hover highlight or nothing. The
 * routing tests start from the rectangles that regions() builds and ask click, rightClick or hover
 * about chosen points. Several rectangles overlap on purpose, so the expected results also fix the
 * order in which regions are tried. The last test covers the list of clickable rectangles and the
 * edge rules that decide whether a point is inside.
 */
#include <gtest/gtest.h>

#include "VornCore/console/ConsoleHits.h"

namespace vorn {
namespace {

using Kind = ConsoleHits::Kind;

// A console on a 1512-point display: strip, two rows with pins, nav pads, pills; the ambient key
// overlaps the temperature pill to show its place in the order.
ConsoleHits regions() {
    // Returned by value, so a test can change its own copy, as the hover test does when it adds
    // the comms pad.
    ConsoleHits h;
    // Nine workspace cells share the 146 points, about 16.2 each: x = 40 falls in cell 2 and x =
    // 145.9 in cell 8.
    h.strip = Rect{0, 113, 146, 26};
    h.rows = {Rect{0, 143, 146, 46}, Rect{0, 195, 146, 46}};
    h.pins = {Rect{124, 161.5, 9, 9}, Rect{124, 213.5, 9, 9}};
    // Entry i names the row that pin i belongs to, so a pin keeps its row even if some rows have
    // none.
    h.pinRows = {0, 1};
    // Each pad has its click area, its glow and its direction. The second pad's direction is 4
    // while its position in the list is 1, which lets the tests tell the two apart.
    h.nav = {{Rect{60, 300, 34, 34}, Rect{64, 304, 26, 26}, 0}, {Rect{63, 330, 28, 28}, Rect{64, 331, 26, 26}, 4}};
    h.app = Rect{266, 30, 257, 26};
    h.lay = Rect{529, 30, 117, 26};
    h.cog = Rect{1476, 30, 36, 26};
    h.ai = Rect{1000, 30, 80, 26};
    h.temp = Rect{900, 30, 70, 26};
    h.dash = {Rect{900, 30, 10, 10}};
    h.stardate = Rect{1200, 30, 80, 26};
    h.mem = Rect{700, 30, 100, 26};
    return h;
}

TEST(ConsoleInputRouting, ClickFirstMatchWins) {
    ConsoleHits h = regions();
    struct Case {
        Point p;
        bool shift;
        bool cassette;
        Kind kind;
        size_t index;
        bool pulse;
    };
    // Points sit where regions overlap or end. Pin 0 is drawn from x = 124 and y = 161.5, yet
    // (121, 157) must reach it, 3 points to the left and 4.5 above. Row 0 contains that point too,
    // so pins have to be tried before rows or the click would focus the row. In the same way (905,
    // 35) lies in both the ambient key and the temperature pill.
    const Case cases[] = {
        {{100, 150}, true, false, Kind::trade, 0, true},       // shift on a row trades only
        {{10, 120}, true, false, Kind::workspace, 0, true},    // shift on the strip is a plain click
        {{121, 157}, false, false, Kind::pin, 0, true},        // grown pin rectangle, outside the diamond
        {{136.5, 176}, false, false, Kind::pin, 0, true},      // near the far corner of the grown rectangle
        {{29, 200}, false, false, Kind::toggle, 1, true},      // 29 points in: the lamp end
        {{30, 200}, false, false, Kind::focus, 1, true},       // 30 points in: focus
        {{5, 200}, false, true, Kind::focus, 1, true},         // cassette rows always focus
        {{70, 310}, false, false, Kind::nav, 0, true},
        {{75, 340}, false, false, Kind::nav, 1, true},
        {{300, 40}, false, false, Kind::app, 0, true},
        {{600, 40}, false, false, Kind::layout, 0, true},
        {{1490, 40}, false, false, Kind::cog, 0, true},
        {{1010, 40}, false, false, Kind::ai, 0, true},
        {{905, 35}, false, false, Kind::dash, 0, true},        // ambient keys before the readout pills
        {{950, 50}, false, false, Kind::temp, 0, true},
        {{1210, 40}, false, false, Kind::stardate, 0, true},
        {{710, 40}, false, false, Kind::mem, 0, true},
        {{145.9, 120}, false, false, Kind::workspace, 8, true},  // just inside the right edge
        {{146, 120}, false, false, Kind::none, 0, false},        // the right edge itself
        {{-1, 120}, false, false, Kind::none, 0, false},
        {{1400, 500}, false, false, Kind::none, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        auto got = h.click(c.p, c.shift, c.cassette);
        EXPECT_EQ(got.kind, c.kind);
        // For nav pads this is the position in the list, not the direction: the pad with direction
        // 4 gives index 1.
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(got.pulse, c.pulse);
    }
}

TEST(ConsoleInputRouting, RightClickOnlyOnRowsAndStrip) {
    ConsoleHits h = regions();
    EXPECT_EQ(h.rightClick({60, 200}), (ConsoleHits::Click{Kind::rowMenu, 1, true}));
    EXPECT_EQ(h.rightClick({40, 120}), (ConsoleHits::Click{Kind::workspace, 2, true}));
    // A miss equals a default Click, so no pulse is shown for a click that did nothing.
    EXPECT_EQ(h.rightClick({60, 700}), ConsoleHits::Click{}) << "empty rail: nothing, no pulse";
    EXPECT_EQ(h.rightClick({300, 40}), ConsoleHits::Click{});
}

TEST(ConsoleInputRouting, HoverKeysAndHighlights) {
    ConsoleHits h = regions();
    double cell = 146.0 / 9;
    for (int i = 0; i < 9; ++i) {
        auto got = h.hover({cell * i + cell / 2, 120}, std::nullopt);
        EXPECT_EQ(got.key, "ws" + std::to_string(i));
        // The highlight starts 1 point inside the cell and is 20 high in a strip of 26, so it
        // stays clear of the cell's edges.
        EXPECT_DOUBLE_EQ(got.highlight.x, cell * i + 1);
        EXPECT_DOUBLE_EQ(got.highlight.h, 20);
        EXPECT_EQ(got.radius, 2);
    }
    // The key must stay the same while the pointer moves within one cell. Cell 3 runs from about
    // 48.7 to 64.9, and both points lie 1 point inside those ends.
    EXPECT_EQ(h.hover({cell * 3 + 1, 115}, std::nullopt).key, h.hover({cell * 4 - 1, 130}, std::nullopt).key);
    auto row = h.hover({60, 200}, std::nullopt);
    EXPECT_EQ(row.key, "row");
    EXPECT_EQ(row.row, 1u);
    EXPECT_EQ(row.radius, 3);
    auto nav = h.hover({75, 340}, std::nullopt);
    // The hover key carries the pad's direction, whereas a click reports its list position.
    EXPECT_EQ(nav.key, "nav4");
    EXPECT_EQ(nav.radius, 8);
    EXPECT_EQ(h.hover({70, 310}, std::nullopt).radius, 6);
    EXPECT_EQ(h.hover({600, 40}, std::nullopt).key, "lay");
    auto cog = h.hover({1490, 40}, std::nullopt);
    EXPECT_EQ(cog.key, "cog");
    EXPECT_EQ(cog.radius, 13);
    EXPECT_EQ(h.hover({300, 40}, std::nullopt).key, "") << "the application pill has no hover";
    EXPECT_EQ(h.hover({1210, 40}, std::nullopt).key, "sd");
    h.comms = Rect{10, 700, 120, 30};
    // The second argument is the lamp's rectangle. When it is given, the highlight follows the
    // lamp instead of the whole pad: 20 - 8 = 12, 705 - 5 = 700, and the size 10 × 10 becomes 26 ×
    // 20.
    auto comms = h.hover({20, 710}, Rect{20, 705, 10, 10});
    EXPECT_TRUE(comms.comms);
    EXPECT_EQ(comms.highlight, (Rect{12, 700, 26, 20})) << "the cassette lamp grown by 8 and 5";
    EXPECT_EQ(comms.radius, 15);
}

TEST(ConsoleInputRouting, ClickRectsInOrderAndEmptyRectanglesContainNothing) {
    ConsoleHits h = regions();
    auto rects = h.clickRects();
    // Two rows, fourteen single regions beginning with the strip, then two nav pads. A new single
    // region changes the middle number.
    ASSERT_EQ(rects.size(), 2u + 14u + 2u);
    EXPECT_EQ(rects[0], h.rows[0]);
    EXPECT_EQ(rects[2], h.strip);
    EXPECT_EQ(rects[3], h.app);
    EXPECT_EQ(rects.back(), h.nav[1].rect);
    // A rectangle without width or height must not contain even its own corner, otherwise an unset
    // region would catch clicks at the origin.
    EXPECT_FALSE(ConsoleHits::contains(Rect{}, Point{0, 0}));
    EXPECT_FALSE(ConsoleHits::contains(Rect{5, 5, 0, 10}, Point{5, 6}));
    EXPECT_EQ(ConsoleHits::stripCell(h.strip, {0, 138.9}), 0);
    EXPECT_EQ(ConsoleHits::stripCell(h.strip, {0, 139}), std::nullopt) << "the bottom edge is outside";
}

}  // namespace
}  // namespace vorn
