// The fleet-comms panel's scrolling: the stored first row pulled back to a full last page, the list
// the wheel scrolls, and the wheel's carry across turns.
#include <gtest/gtest.h>

#include "Vorn/tollo/TolloScroll.h"

namespace vorn::test {
namespace {

TEST(TolloScroll, PageStoresItsStartAndTakesTheWheel) {
    TolloScroll scroll;
    scroll.offsets["REQUESTS"] = 25;
    // 10 rows of 22 fit in 230; of 30 rows the last page starts at 20.
    const CGRect rect(10, 100, 300, 400);
    const Tollo::Page page = scroll.page("REQUESTS", 30, 230, 22, rect);
    EXPECT_EQ(page.start, 20);
    EXPECT_EQ(page.visible, 10);
    EXPECT_EQ(scroll.offsets["REQUESTS"], 20);
    ASSERT_TRUE(scroll.region);
    EXPECT_EQ(scroll.region->key, "REQUESTS");
    EXPECT_EQ(scroll.region->rect, rect) << "the wheel's area is the list's, not the room its rows may take";
    EXPECT_EQ(scroll.region->rowH, 22);

    // The list drawn last takes the wheel; a cleared panel has none.
    scroll.page("NEEDS", 3, 230, 46, CGRect(0, 0, 50, 50));
    EXPECT_EQ(scroll.region->key, "NEEDS");
    EXPECT_EQ(scroll.offsets["REQUESTS"], 20) << "another list keeps its first row";
    scroll.clearRegion();
    EXPECT_EQ(scroll.wheel({10, 10}, -1, false), TolloScroll::Wheel::outside);
}

TEST(TolloScroll, WheelMovesTheListUnderThePointerWithItsCarry) {
    using W = TolloScroll::Wheel;
    TolloScroll scroll;
    scroll.offsets["REQUESTS"] = 5;
    scroll.page("REQUESTS", 60, 400, 22, CGRect(0, 100, 300, 400));
    struct Turn {
        CGPoint at;
        double dy;
        bool precise;
        W result;
        int64_t offset;
        double carry;
        const char* why;
    };
    const Turn turns[] = {
        {{150, 50}, -3, false, W::outside, 5, 0, "above the list: the panel's own wheel"},
        {{150, 300}, 10, true, W::held, 5, 10, "less than a row is carried"},
        {{150, 300}, 15, true, W::moved, 4, 3, "the carry and the turn make a row up"},
        {{150, 300}, -1, false, W::held, 4, -19, "the carry of 3 takes up part of a notch"},
        {{150, 300}, -1, false, W::moved, 5, -19, "a further notch down: one row"},
        {{150, 300}, 200, true, W::moved, 0, 5, "never above the first row"},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.why);
        EXPECT_EQ(scroll.wheel(t.at, t.dy, t.precise), t.result);
        EXPECT_EQ(scroll.offsets["REQUESTS"], t.offset);
        EXPECT_DOUBLE_EQ(scroll.carry, t.carry);
    }
}

}  // namespace
}  // namespace vorn::test
