/*
 * Runs the Animator on the frames of a simulated display and checks what it hands to its two
 * callbacks, and when. A move goes in through start, which keeps one move per window in tweens and
 * makes or resumes a display link; each frame then writes an eased position, and the frame that
 * ends the move writes the exact target and reports the window as settled. The fixture records
 * both callbacks with the clock's time. Time passes only when a test advances the loop or sets the
 * clock, so frame times can be worked out exactly.
 */
#include "Vorn/windows/Animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/DeskFixture.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/ui/DisplayLink.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// What the animator handed to its callbacks, stamped with the clock.
struct Written {
    double at = 0;
    WindowID id = 0;
    // Empty when the write left out that half of the frame; entries in settles leave both halves
    // empty.
    std::optional<CGPoint> position;
    std::optional<CGSize> size;
};

class AnimatorTest : public test::DeskFixture {
protected:
    AnimatorTest() {
        // The members are built before this body runs, so HOME already points at the temporary
        // folder when the log starts afresh.
        Log::resetForTesting();
        animator = std::make_unique<Animator>();
        animator->write = [this](WindowID id, const AXUIElementRef& element, std::optional<CGPoint> p,
                                 std::optional<CGSize> s) {
            EXPECT_TRUE(element);
            writes.push_back({clock->now(), id, p, s});
        };
        animator->onSettled = [this](WindowID id) { settles.push_back({clock->now(), id, {}, {}}); };
    }
    ~AnimatorTest() override {
        // The callbacks append to writes and settles, which are declared after the animator and so
        // would be destroyed before it. Ending it here keeps a callback from reaching a dead
        // vector.
        animator.reset();
        Log::resetForTesting();
    }

    // A move of window `id` from (100, 100) to `to`, made now.
    Animator::Tween tween(WindowID id, Rect to = {1100, 300, 800, 600}, bool sizeAtEnd = false,
                          double duration = Tween::layoutDuration) {
        // With the default target the window travels 1000 across and 200 down, so a fraction f of
        // the way is x = 100 + 1000f and y = 100 + 200f. The start time is taken here, so a move
        // should be built just before it is started.
        Animator::Tween t;
        t.id = id;
        t.from = {100, 100};
        t.to = to;
        t.start = clock->now();
        t.duration = duration;
        t.sizeAtEnd = sizeAtEnd;
        // No window on the desk stands behind this element; the write callback only checks that it
        // is set and records the values.
        t.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, 42, id);
        return t;
    }

    std::vector<Written> writesOf(WindowID id) const {
        std::vector<Written> out;
        for (const auto& w : writes)
            if (w.id == id) out.push_back(w);
        return out;
    }
    // A log that was never written reads as empty text, so a search in it finds nothing rather
    // than failing.
    std::string logText() const { return readWholeFile(Log::url()).value_or(""); }

    // Declared before env, which takes its path, and so also removed after HOME has been put back.
    test::TempDir home{"vorn-animator"};
    test::ScopedEnv env{"HOME", home.path()};
    std::unique_ptr<Animator> animator;
    std::vector<Written> writes;
    std::vector<Written> settles;
};

TEST_F(AnimatorTest, SettlesOnceAtTheFirstFrameAtOrAfterTheEnd) {
    // At 50 Hz the end of a 0.38 s move made on a frame falls exactly on a frame; at the other
    // rates it falls between two.
    for (double rate : {60.0, 50.0, 120.0, 24.0}) {
        SCOPED_TRACE(rate);
        // A new animator for each rate, so no link from the previous display carries over. The
        // callbacks belong to the animator and have to be set again.
        animator = std::make_unique<Animator>();
        animator->write = [this](WindowID id, const AXUIElementRef&, std::optional<CGPoint> p, std::optional<CGSize> s) {
            writes.push_back({clock->now(), id, p, s});
        };
        animator->onSettled = [this](WindowID id) { settles.push_back({clock->now(), id, {}, {}}); };
        writes.clear();
        settles.clear();
        DeskDisplay display;
        display.frame = CGRect(0, 0, 1440, 900);
        display.refreshRate = rate;
        desk->setDisplays({display});
        // Delivers the notice of the changed screens before the move starts, so that it can't
        // disturb the link under test.
        loop.drain();
        clock->set(std::ceil(clock->now() + 1));  // a whole second: a frame at every rate here

        const double t = clock->now();
        animator->start(tween(7));
        ASSERT_TRUE(animator->link());
        EXPECT_DOUBLE_EQ(animator->link()->framesPerSecond(), rate);
        loop.advance(1.0);

        ASSERT_EQ(settles.size(), 1u);
        // The end of the move rounded up to a whole frame. At 60 Hz 0.38 s is 22.8 frames, so it
        // settles on frame 23; at 24 Hz 9.12 becomes 10. At 50 Hz it is 19 exactly, and the small
        // subtraction keeps a rounding error from making that 20.
        const double firstFrame = std::ceil((t + Tween::layoutDuration) * rate - 1e-6) / rate;
        EXPECT_NEAR(settles[0].at, firstFrame, 1e-9);
        ASSERT_FALSE(writes.empty());
        EXPECT_NEAR(writes.back().at, firstFrame, 1e-9);  // nothing is written after the settle
        EXPECT_EQ(writes.back().position, (CGPoint{1100, 300}));
        for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_LT(writes[i].at, t + Tween::layoutDuration);
        EXPECT_TRUE(animator->tweens.empty());
        EXPECT_TRUE(animator->link()->isPaused());
    }
}

// The expected fraction is 1 - (1 - p)^5. Halfway through the time, p = 0.5, that is 1 - 1/32 =
// 0.96875, so the window is already at x = 1068.75 and y = 293.75.
TEST_F(AnimatorTest, EasesThePositionWithAQuinticEaseOut) {
    struct Case {
        double progress;
        double fraction;
    };
    const Case cases[] = {{0, 0}, {0.25, 1 - std::pow(0.75, 5)}, {0.5, 0.96875}, {0.9, 1 - std::pow(0.1, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        writes.clear();
        Animator::Tween t = tween(3);
        animator->start(t);
        // Sets the clock without running the loop, so the tick called by hand is the only frame
        // and exactly one write is expected.
        clock->set(t.start + c.progress * t.duration);
        animator->tick(*animator->link());  // one frame at exactly this progress
        ASSERT_EQ(writes.size(), 1u);
        ASSERT_TRUE(writes[0].position);
        EXPECT_NEAR(writes[0].position->x, 100 + c.fraction * 1000, 1e-9);
        EXPECT_NEAR(writes[0].position->y, 100 + c.fraction * 200, 1e-9);
        EXPECT_FALSE(writes[0].size);
        EXPECT_TRUE(settles.empty());
        // Takes the move away before it ends. settles is not cleared between the cases, so the
        // next round's check also shows that a dropped move reports no settle.
        animator->drop(3);
    }
}

TEST_F(AnimatorTest, WritesTheSizeOnlyWithTheLastStepAndOnlyWhenAsked) {
    for (bool sizeAtEnd : {false, true}) {
        SCOPED_TRACE(sizeAtEnd);
        writes.clear();
        animator->start(tween(5, {40, 60, 700, 500}, sizeAtEnd));
        loop.advance(1.0);
        // Makes sure there are earlier steps to look at; with a single write the loop below would
        // check nothing.
        ASSERT_GT(writes.size(), 2u);
        for (size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_FALSE(writes[i].size) << i;
        EXPECT_EQ(writes.back().position, (CGPoint{40, 60}));
        if (sizeAtEnd) EXPECT_EQ(writes.back().size, (CGSize{700, 500}));
        else EXPECT_FALSE(writes.back().size);
    }
}

TEST_F(AnimatorTest, ASecondMoveOfAWindowReplacesTheFirst) {
    animator->start(tween(7, {900, 0, 500, 500}));
    loop.advance(0.1);
    // Sent at 0.1 s, while the first move is still under way. It takes over the window's entry in
    // tweens, so the two moves together give one settle.
    animator->start(tween(7, {0, 400, 500, 500}));
    EXPECT_EQ(animator->tweens.size(), 1u);
    loop.advance(1.0);
    ASSERT_EQ(settles.size(), 1u);
    EXPECT_EQ(writes.back().position, (CGPoint{0, 400}));
    for (const auto& w : writes) EXPECT_NE(w.position, (CGPoint{900, 0}));  // the first never lands
}

TEST_F(AnimatorTest, AMoveStartedByACallbackDuringATickIsNotSettledFromTheOldCopy) {
    // Windows 1 and 2 end on the same frame; settling 1 sends 2 somewhere new. The frame's copy
    // still holds 2's old move, which must neither land nor take the new move with it.
    animator->start(tween(1));
    animator->start(tween(2, {0, 0, 300, 300}));
    bool sent = false;
    // Replaces the fixture's callback and still records each settle. Starting a move from here
    // changes tweens while the animator is in the middle of a frame.
    animator->onSettled = [&](WindowID id) {
        settles.push_back({clock->now(), id, {}, {}});
        if (id == 1 && !sent) {
            sent = true;
            animator->start(tween(2, {600, 600, 300, 300}));
        }
    };
    // Both first moves end at about 0.38 s, and the new one for window 2 starts on that frame and
    // ends near 0.76 s. At 0.5 s it must therefore still be in tweens, with only window 1 settled.
    loop.advance(0.5);
    ASSERT_EQ(settles.size(), 1u);
    EXPECT_EQ(settles[0].id, 1u);
    ASSERT_TRUE(animator->tweens.count(2));
    for (const auto& w : writesOf(2)) EXPECT_NE(w.position, (CGPoint{0, 0}));
    loop.advance(1.0);
    ASSERT_EQ(settles.size(), 2u);
    EXPECT_EQ(settles[1].id, 2u);
    EXPECT_EQ(writesOf(2).back().position, (CGPoint{600, 600}));
}

TEST_F(AnimatorTest, WithoutScreensAMoveLandsAtOnceWithItsFullFrame) {
    desk->setDisplays({});
    loop.drain();
    // The loop is not advanced after this, so the write and the settle must both have happened
    // inside start.
    animator->start(tween(9, {10, 20, 300, 400}, false));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].position, (CGPoint{10, 20}));
    EXPECT_EQ(writes[0].size, (CGSize{300, 400}));  // the size too, although the move had it for the end
    ASSERT_EQ(settles.size(), 1u);
    EXPECT_EQ(settles[0].id, 9u);
    EXPECT_TRUE(animator->tweens.empty());
    EXPECT_FALSE(animator->link());
}

TEST_F(AnimatorTest, ScreenChangesRebuildTheLinkAndLogOnlyWithMovesInFlight) {
    // Runs one move to its end first, so that a link exists but is idle when the screen is added.
    animator->start(tween(1));
    loop.advance(1.0);
    ASSERT_EQ(settles.size(), 1u);
    ASSERT_TRUE(animator->link());

    DeskDisplay side;
    side.frame = CGRect(1440, 0, 1920, 1080);
    desk->addDisplay(side);
    loop.drain();
    EXPECT_FALSE(animator->link());  // thrown away quietly; the next move makes a new one
    EXPECT_EQ(logText().find("animator:"), std::string::npos);

    animator->start(tween(2));
    // Holding the old link keeps its address from being used again, so the later comparison really
    // tells two links apart, and lets the test ask whether it was made invalid.
    auto first = animator->link();
    ASSERT_TRUE(first);
    // Short of the 0.38 s the move takes, so the next screen change finds it in flight.
    loop.advance(0.1);
    desk->setDisplayFrame(desk->displays().back().id, CGRect(1440, 0, 2560, 1440));
    loop.drain();
    EXPECT_NE(logText().find("animator: display link rebuilt (screens changed) \u2014 1 move(s) in flight"),
              std::string::npos);
    ASSERT_TRUE(animator->link());
    EXPECT_NE(animator->link(), first);
    EXPECT_FALSE(first->isValid());
    loop.advance(1.0);
    // Window 2's move carries on over the new link and settles once.
    ASSERT_EQ(settles.size(), 2u);
    EXPECT_EQ(settles[1].id, 2u);
}

TEST_F(AnimatorTest, TheLastMovePausesTheLinkAndTheNextResumesTheSameLink) {
    animator->start(tween(1));
    auto link = animator->link();
    loop.advance(1.0);
    EXPECT_TRUE(link->isPaused());
    const size_t before = writes.size();
    loop.advance(1.0);
    EXPECT_EQ(writes.size(), before);  // a paused link writes nothing

    animator->start(tween(2));
    // The same link object comes back, and the check of the log at the end confirms that no
    // rebuild was reported.
    EXPECT_EQ(animator->link(), link);
    EXPECT_FALSE(link->isPaused());
    loop.advance(1.0);
    EXPECT_EQ(settles.size(), 2u);
    EXPECT_EQ(logText().find("animator:"), std::string::npos);
}

TEST_F(AnimatorTest, ALinkThatStoppedFiringIsRebuiltByTheNextMove) {
    animator->start(tween(1));
    auto stalled = animator->link();
    stalled->setPaused(true);  // as when the display slept under a running move
    loop.advance(2.0);
    EXPECT_TRUE(settles.empty());

    // Starting a move is what finds the stalled link: window 1's move should have ended long
    // before. The count of 2 in the log line includes the move being started.
    animator->start(tween(2));
    EXPECT_NE(logText().find("animator: display link rebuilt (moves overdue) \u2014 2 move(s) in flight"),
              std::string::npos);
    ASSERT_TRUE(animator->link());
    EXPECT_NE(animator->link(), stalled);
    const double restarted = clock->now();
    // Longer than one frame at 60 Hz (about 0.0167 s) but far short of 0.38 s, so window 1 lands
    // while window 2 is still moving.
    loop.advance(0.02);
    ASSERT_EQ(settles.size(), 1u);  // the overdue move lands on the new link's first frame
    EXPECT_EQ(settles[0].id, 1u);
    EXPECT_LT(settles[0].at - restarted, 1.0 / 60 + 1e-9);
    loop.advance(1.0);
    EXPECT_EQ(settles.size(), 2u);
}

TEST_F(AnimatorTest, AMissingCallbackIsSkippedAndTheMoveStillEnds) {
    // Each callback is taken away in turn. Without write the move still settles; without onSettled
    // it still writes its last position, leaves tweens and pauses the link.
    animator->write = nullptr;
    animator->start(tween(1));
    loop.advance(1.0);
    EXPECT_EQ(settles.size(), 1u);
    animator->write = [this](WindowID id, const AXUIElementRef&, std::optional<CGPoint> p, std::optional<CGSize> s) {
        writes.push_back({clock->now(), id, p, s});
    };
    animator->onSettled = nullptr;
    animator->start(tween(2));
    loop.advance(1.0);
    EXPECT_EQ(writes.back().position, (CGPoint{1100, 300}));
    EXPECT_TRUE(animator->tweens.empty());
    EXPECT_TRUE(animator->link()->isPaused());
}

TEST_F(AnimatorTest, NothingRunsOnceTheAnimatorIsGone) {
    // Gone between frames: the link's timer and the screen observer find nothing.
    animator->start(tween(1));
    loop.advance(0.05);
    // A weak pointer, because a shared one would keep the link alive and hide whether the animator
    // let it go.
    std::weak_ptr<DisplayLink> link = animator->link();
    const size_t before = writes.size();
    animator.reset();
    loop.advance(1.0);
    // Posted by hand to reach a screen observer that might have outlived the animator.
    NotificationCenter::defaultCenter().post(NSApplicationDidChangeScreenParametersNotification);
    loop.drain();
    EXPECT_EQ(writes.size(), before);
    EXPECT_TRUE(settles.empty());
    EXPECT_TRUE(link.expired());

    // Gone from inside its own write: the rest of the frame is dropped.
    animator = std::make_unique<Animator>();
    int calls = 0;
    animator->write = [&](WindowID, const AXUIElementRef&, std::optional<CGPoint>, std::optional<CGSize>) {
        // Counted before the reset, which destroys the animator that holds this very callback.
        ++calls;
        animator.reset();
    };
    animator->start(tween(1));
    // A second move due on the same frame: if the frame went on after the first write, the count
    // would reach 2.
    animator->start(tween(2));
    loop.advance(1.0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vorn
