#include "VornCore/windows/HandleBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vorn {
namespace {

// Two columns, the right one split in two rows; a degenerate rail of no length at the end.
Arrangement threeTiles() {
    Arrangement a;
    a.area = Rect{0, 25, 1920, 1055};
    a.rails = {Rail{{945, 34}, {945, 1071}, Rail::Kind::split, 1}, Rail{{954, 552}, {1911, 552}, Rail::Kind::split, 2},
               Rail{{300, 300}, {300, 300}, Rail::Kind::split, 3}};
    return a;
}

TEST(HandlesWindowBars, BarsFollowTheRailsAcrossTheInnerGap) {
    auto bars = HandleBar::fromArrangement(threeTiles(), 9, "main");
    ASSERT_EQ(bars.size(), 2u);  // the rail of no length gives no bar
    EXPECT_EQ(bars[0], (HandleBar{Rect{936, 34, 18, 1037}, 1, false, "main"}));
    EXPECT_EQ(bars[1], (HandleBar{Rect{954, 543, 957, 18}, 2, true, "main"}));
}

TEST(HandlesWindowBars, NoBarsWithTheGapsOff) {
    for (double inner : {0.0, -4.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(inner);
        auto bars = HandleBar::fromArrangement(threeTiles(), inner, "main");
        EXPECT_TRUE(bars.empty());
        for (double x = 0; x < 1920; x += 15)
            for (double y = 0; y < 1080; y += 15) ASSERT_FALSE(HandleBar::hit(bars, {x, y}));
    }
}

TEST(HandlesWindowBars, APointUpToSixPointsOutsideABarHitsIt) {
    const std::vector<HandleBar> bars{{Rect{936, 34, 18, 1037}, 1, false, "main"}};
    struct Case {
        Point point;
        bool hits;
    };
    const Case cases[] = {
        {{945, 500}, true},      // on the centre line
        {{936 - 6, 500}, true},  {{936 - 7, 500}, false},  // left
        {{954 + 6, 500}, true},  {{954 + 7, 500}, false},  // right
        {{945, 34 - 6}, true},   {{945, 34 - 7}, false},   // above
        {{945, 1071 + 6}, true}, {{945, 1071 + 7}, false},  // below
        {{936 - 6, 34 - 6}, true}, {{936 - 7, 34 - 6}, false},  // the grown corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        auto hit = HandleBar::hit(bars, c.point);
        EXPECT_EQ(hit.has_value(), c.hits);
        if (hit) {
            EXPECT_EQ(hit->tag, 1);
        }
    }
}

TEST(HandlesWindowBars, AtACrossingTheNearerCentreLineWinsAndTiesKeepTheEarlierBar) {
    const HandleBar vertical{Rect{936, 0, 18, 1000}, 1, false, "main"};   // centre line x 945
    const HandleBar horizontal{Rect{0, 491, 1900, 18}, 2, true, "main"};  // centre line y 500
    struct Case {
        std::vector<HandleBar> bars;
        Point point;
        std::int64_t want;
    };
    const Case cases[] = {
        {{vertical, horizontal}, {948, 500}, 2},  // 3 from the vertical line, on the horizontal one
        {{vertical, horizontal}, {945, 505}, 1},  // on the vertical line, 5 from the horizontal one
        {{horizontal, vertical}, {945, 505}, 1},  // the order does not matter when one is nearer
        {{vertical, horizontal}, {948, 503}, 1},  // 3 from both: the earlier
        {{horizontal, vertical}, {948, 503}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << " first " << c.bars[0].tag);
        auto hit = HandleBar::hit(c.bars, c.point);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->tag, c.want);
    }
}

TEST(HandlesWindowBars, ShownWithTheChromeAndTheGapsOnOutsideThePlainLook) {
    struct Case {
        bool chromeOn;
        GapScale scale;
        bool plain;
        bool shown;
    };
    const Case cases[] = {
        {true, GapScale::full, false, true},  {true, GapScale::half, false, true},
        {true, GapScale::off, false, false},  {false, GapScale::full, false, false},
        {true, GapScale::full, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chromeOn << " " << int(c.scale) << " " << c.plain);
        EXPECT_EQ(HandleBar::shown(c.chromeOn, c.scale, c.plain), c.shown);
    }
}

}  // namespace
}  // namespace vorn
