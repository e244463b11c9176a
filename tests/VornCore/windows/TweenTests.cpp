#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "VornCore/windows/Tween.h"

namespace vorn {
namespace {

// A tween made at a start time that is not a round number, as media time never is.
Tween slide(bool sizeAtEnd = true) {
    Tween t;
    t.id = 42;
    t.from = Point{100, 200};
    t.to = Rect{1100, 600, 800, 500};
    t.start = 8613.417;
    t.duration = Tween::layoutDuration;
    t.sizeAtEnd = sizeAtEnd;
    return t;
}

TEST(Tween, EasedPositionAlongTheWay) {
    const Tween t = slide();
    struct Case {
        double elapsed;
        double fraction;
    };
    const std::vector<Case> cases{
        {0, 0},
        {0.19, 0.96875},  // half time: 1 - 0.5^5
        {0.038, 1 - std::pow(0.9, 5)},
        {0.342, 1 - std::pow(0.1, 5)},
    };
    for (const Case& c : cases) {
        Tween::Step s = t.step(t.start + c.elapsed);
        EXPECT_FALSE(s.settles) << c.elapsed;
        EXPECT_FALSE(s.withSize) << c.elapsed;
        EXPECT_NEAR(s.position.x, 100 + c.fraction * 1000, 1e-6) << c.elapsed;
        EXPECT_NEAR(s.position.y, 200 + c.fraction * 400, 1e-6) << c.elapsed;
    }
    EXPECT_DOUBLE_EQ(Tween::easeOut(0.5), 0.96875);
}

TEST(Tween, SettlesAtTheFirstTickAtOrAfterTheEnd) {
    // Ticks at 60 Hz from the start, accumulated as a display link's timestamps are: the last one
    // before t + 0.38 moves, the first at or after it settles at the target.
    const Tween t = slide();
    double now = t.start;
    int settledAt = -1;
    for (int i = 0; i < 40 && settledAt < 0; ++i) {
        Tween::Step s = t.step(now);
        if (s.settles) {
            settledAt = i;
            EXPECT_EQ(s.position, (Point{1100, 600}));
            EXPECT_GE(now, t.start + t.duration);
        } else {
            EXPECT_LT(now, t.start + t.duration) << i;
        }
        now += 1.0 / 60;
    }
    EXPECT_EQ(settledAt, 23);  // 23 / 60 = 0.3833 is the first tick at or after 0.38
}

TEST(Tween, TickExactlyAtTheEndSettles) {
    // (start + 0.38 - start) / 0.38 rounds below 1 at this start time; the tick still settles.
    const Tween t = slide();
    const double end = t.start + t.duration;
    ASSERT_LT((end - t.start) / t.duration, 1.0);
    Tween::Step s = t.step(end);
    EXPECT_TRUE(s.settles);
    EXPECT_EQ(s.position, (Point{1100, 600}));
    EXPECT_FALSE(t.step(std::nextafter(end, 0.0)).settles);
}

TEST(Tween, SizeOnlyWithTheLastStepAndOnlyWhenAsked) {
    for (bool sizeAtEnd : {false, true}) {
        const Tween t = slide(sizeAtEnd);
        for (double elapsed : {0.0, 0.1, 0.3}) {
            EXPECT_FALSE(t.step(t.start + elapsed).withSize) << sizeAtEnd << " " << elapsed;
        }
        EXPECT_EQ(t.step(t.start + 0.5).withSize, sizeAtEnd);
    }
}

TEST(Tween, DegenerateTimesNeverFlingTheWindow) {
    struct Case {
        const char* what;
        double duration;
        double elapsed;
        bool settles;
        Point position;
    };
    const std::vector<Case> cases{
        {"zero duration settles at once", 0, 0, true, Point{1100, 600}},
        {"negative duration settles at once", -1, 0, true, Point{1100, 600}},
        {"not-a-number duration settles", std::numeric_limits<double>::quiet_NaN(), 0.1, true, Point{1100, 600}},
        {"a tick before the start holds the origin", 0.38, -0.05, false, Point{100, 200}},
    };
    for (const Case& c : cases) {
        Tween t = slide();
        t.duration = c.duration;
        Tween::Step s = t.step(t.start + c.elapsed);
        EXPECT_EQ(s.settles, c.settles) << c.what;
        EXPECT_EQ(s.position, c.position) << c.what;
    }
}

TEST(Tween, OverdueOnlyAfterMoreThanOneSecondPastItsEnd) {
    const Tween t = slide();
    EXPECT_FALSE(t.overdue(t.start + 0.38));
    EXPECT_FALSE(t.overdue(t.start + 1.38));
    EXPECT_TRUE(t.overdue(t.start + 1.39));
}

}  // namespace
}  // namespace vorn
