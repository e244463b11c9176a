#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Platform/ui/DisplayLink.h"
#include "Platform/desk/NSScreen.h"

namespace vorn {
namespace {

struct DisplayLinkTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::vector<double> stamps;
    DisplayLink::Callback record = [this](DisplayLink& link) { stamps.push_back(link.timestamp()); };
};

TEST_F(DisplayLinkTest, TicksOncePerFrameOnTheFrameGridAtTheRate) {
    struct Case {
        double rate;
        double expectedRate;
    };
    const Case cases[] = {{60, 60}, {120, 120}, {30, 30}, {0, 60}, {-5, 60}, {NAN, 60}, {INFINITY, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        stamps.clear();
        auto link = DisplayLink::make(c.rate, record, loop);
        EXPECT_DOUBLE_EQ(link->duration(), 1 / c.expectedRate);
        loop.advance(1.0);
        EXPECT_NEAR(double(stamps.size()), c.expectedRate, 1.0);
        for (size_t i = 1; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i] - stamps[i - 1], 1 / c.expectedRate, 1e-9);
        // Frames fall on whole multiples of the frame duration.
        for (double t : stamps) EXPECT_NEAR(t * c.expectedRate, std::round(t * c.expectedRate), 1e-6);
        EXPECT_NEAR(link->targetTimestamp() - link->timestamp(), 1 / c.expectedRate, 1e-12);
    }
}

TEST_F(DisplayLinkTest, AScreenLinkTicksAtTheScreensRefreshRate) {
    NSScreen screen;
    EXPECT_EQ(screen.refreshRate, 60);
    screen.refreshRate = 120;
    auto link = DisplayLink::make(screen, record, loop);
    loop.advance(0.5);
    EXPECT_EQ(stamps.size(), 60u);
}

TEST_F(DisplayLinkTest, PausedLinksSkipFramesAndResumeOnTheGrid) {
    auto link = DisplayLink::make(60, record, loop);
    loop.advance(0.1);
    size_t before = stamps.size();
    link->setPaused(true);
    EXPECT_TRUE(link->isPaused());
    loop.advance(1.0);
    EXPECT_EQ(stamps.size(), before);
    link->setPaused(false);
    loop.advance(0.1);
    EXPECT_NEAR(double(stamps.size() - before), 6, 1);
    EXPECT_GT(stamps[before], 1001.1 - 1e-9);  // no catch-up burst for the paused second
    EXPECT_EQ(loop.timerCount(), 1u);
}

// A slower preferred rate ticks on its own grid, from inside a tick or from outside it, a faster one
// than the display's changes nothing, and 0 goes back to every frame at once (not after the slow
// frame already set up).
TEST_F(DisplayLinkTest, APreferredRatePacesTheTicksOnItsOwnGridUntilItIsDropped) {
    auto link = DisplayLink::make(
        60,
        [this](DisplayLink& l) {
            stamps.push_back(l.timestamp());
            if (stamps.size() == 3) l.setPreferredFramesPerSecond(20);
        },
        loop);
    loop.advance(1.0);
    ASSERT_GE(stamps.size(), 20u);
    // Three display frames, then 20 a second on multiples of 1/20 s.
    EXPECT_NEAR(double(stamps.size()), 3 + 20, 1);
    for (size_t i = 3; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i] * 20, std::round(stamps[i] * 20), 1e-6) << i;
    EXPECT_EQ(link->preferredFramesPerSecond(), 20);

    struct Case {
        double preferred;
        double ticksPerSecond;
    };
    for (const Case c : {Case{240, 60}, Case{10, 10}, Case{0, 60}, Case{NAN, 60}}) {
        SCOPED_TRACE(c.preferred);
        link->setPreferredFramesPerSecond(c.preferred);
        const size_t before = stamps.size();
        loop.advance(1.0);
        EXPECT_NEAR(double(stamps.size() - before), c.ticksPerSecond, 1);
    }
    // Dropped between the frames of a slow rate, the next tick is the display's next frame.
    link->setPreferredFramesPerSecond(2);
    loop.advance(0.6);
    const size_t before = stamps.size();
    const double from = clock->now();
    link->setPreferredFramesPerSecond(0);
    loop.advance(0.02);
    ASSERT_EQ(stamps.size(), before + 1);
    EXPECT_LE(stamps.back() - from, 1.0 / 60 + 1e-9);
    EXPECT_EQ(loop.timerCount(), 1u);
}

// A frame asked for at a moment comes then, off the grid, sooner or later than the grid's next one,
// from inside a tick or outside it; the frame after it is on the grid again, and 0 drops the moment.
TEST_F(DisplayLinkTest, AFrameAskedForAtAMomentComesThenAndTheNextOnTheGrid) {
    std::vector<double> asked;  // moments a tick asks for its next frame at, in turn
    auto link = DisplayLink::make(
        60,
        [this, &asked](DisplayLink& l) {
            stamps.push_back(l.timestamp());
            if (!asked.empty()) {
                l.setNextFrameAt(asked.front());
                asked.erase(asked.begin());
            }
        },
        loop);
    link->setPreferredFramesPerSecond(5);
    loop.advance(0.25);
    ASSERT_EQ(stamps.size(), 1u);
    const double first = stamps.back();
    asked = {first + 0.4301, first + 0.5};  // later than the 5 a second grid's next frame, then sooner
    loop.advance(0.2);                      // the grid's frame at first + 0.2 ticks and asks
    ASSERT_EQ(stamps.size(), 2u);
    loop.advance(0.2);
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_NEAR(stamps[2], first + 0.4301, 1e-9) << "later than the grid";
    loop.advance(0.1);
    ASSERT_EQ(stamps.size(), 4u);
    EXPECT_NEAR(stamps[3], first + 0.5, 1e-9) << "sooner than the grid";
    loop.advance(0.1);
    ASSERT_EQ(stamps.size(), 5u);
    EXPECT_NEAR(stamps[4] * 5, std::round(stamps[4] * 5), 1e-6) << "on the grid again";

    // From outside a tick: the frame set up moves to the moment; 0 puts it back on the grid.
    const double now = clock->now();
    link->setNextFrameAt(now + 0.05);
    loop.advance(0.06);
    ASSERT_EQ(stamps.size(), 6u);
    EXPECT_NEAR(stamps.back(), now + 0.05, 1e-9);
    link->setNextFrameAt(clock->now() + 10);
    link->setNextFrameAt(0);
    loop.advance(0.2);
    EXPECT_EQ(stamps.size(), 7u);
    EXPECT_EQ(loop.timerCount(), 1u);
}

TEST_F(DisplayLinkTest, InvalidationStopsTicksForGoodAndReleasesTheCallback) {
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto link = DisplayLink::make(
        60,
        [this, captured](DisplayLink& l) {
            stamps.push_back(l.timestamp());
            if (++*captured == 3) l.invalidate();  // from inside its own tick
        },
        loop);
    captured.reset();
    loop.advance(1.0);
    EXPECT_EQ(stamps.size(), 3u);
    EXPECT_FALSE(link->isValid());
    EXPECT_TRUE(watch.expired());
    link->setPaused(false);  // an invalid link cannot be revived
    link->setPaused(true);
    loop.advance(1.0);
    EXPECT_EQ(stamps.size(), 3u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(DisplayLinkTest, ALinkDroppedByItsOwnerStopsEvenFromItsTick) {
    std::shared_ptr<DisplayLink> link;
    link = DisplayLink::make(
        60,
        [&](DisplayLink& l) {
            stamps.push_back(l.timestamp());
            link.reset();  // the owner lets go during the tick
        },
        loop);
    loop.advance(1.0);
    EXPECT_EQ(stamps.size(), 1u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

}  // namespace
}  // namespace vorn
