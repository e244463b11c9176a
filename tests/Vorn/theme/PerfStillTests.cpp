/*
 * Follows the motion governor, which pauses looping layers once things are quiet and resumes them
 * on a wake. It ticks once a second on the main loop: at low it pauses at the first tick, at
 * medium ten seconds after the last wake, at high only in windows that nothing shows. A paused
 * layer has speed 0 and a held time offset, so it can go on from the frame it stopped at. The
 * still switch works separately, on the root layers of windows. Advancing the loop runs ticks,
 * while advancing the clock alone moves media time without them, and several checks depend on that
 * difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Platform/graphics/EmitterLayer.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

using PerfStillTest = EffectsHome;

// The opacity on show at this instant, with the animation applied; the layer's own value would not
// reveal whether a loop moves.
double shownOpacity(const Layer& l) { return l.presentation(currentMediaTime())->opacity; }

TEST_F(PerfStillTest, AtLowALoopPausesAtTheNextTickAndAWakeResumesFromTheSameFrame) {
    Layer& root = window("Board");
    auto lamp = animated(root, loopAnimation(2), "pulse");
    PerfStill::start(MotionLevel::low);
    loop.advance(0.5);
    EXPECT_EQ(lamp->speed, 1);
    // One second into the 2 s loop from 1 to 0, the lamp stands at 0.5.
    loop.advance(0.5);  // the first tick
    ASSERT_EQ(lamp->speed, 0);
    double frozen = shownOpacity(*lamp);
    EXPECT_NEAR(frozen, 0.5, 1e-9);
    loop.advance(0.7);
    EXPECT_NEAR(shownOpacity(*lamp), frozen, 1e-9);
    PerfStill::wake("change");
    EXPECT_EQ(lamp->speed, 1);
    EXPECT_NEAR(shownOpacity(*lamp), frozen, 1e-9);
    // Only the clock moves here. Through the loop, the tick due at 1002 s would run and pause the
    // lamp again. From 0.5, a quarter of the loop further on gives 0.25.
    clock->advance(0.5);  // half a second of the 2 s loop runs on from the frozen frame
    EXPECT_NEAR(shownOpacity(*lamp), 0.25, 1e-9);
    EXPECT_FALSE(PerfStill::settled());
}

TEST_F(PerfStillTest, MediumSettlesTenSecondsAfterTheLastWakeAndHighNever) {
    Layer& root = window("Board");
    auto lamp = animated(root, loopAnimation(), "pulse");
    PerfStill::start(MotionLevel::medium);
    PerfStill::wake("start");
    // Ticks up to 9 s find the wake too recent, and the one at 10 s pauses the lamp.
    loop.advance(9.5);
    EXPECT_EQ(lamp->speed, 1);
    loop.advance(1.0);
    EXPECT_EQ(lamp->speed, 0);
    PerfStill::setLevel(MotionLevel::high);  // a level change wakes
    EXPECT_EQ(lamp->speed, 1);
    loop.advance(60);
    EXPECT_EQ(lamp->speed, 1);
    EXPECT_FALSE(PerfStill::settled());
}

TEST_F(PerfStillTest, PauseWalkRules) {
    Layer& root = window("Board");
    auto ordinary = animated(root, loopAnimation(2), "pulse");
    auto blink = animated(root, loopAnimation(2), "blink");
    auto steps = animated(root, stepper(), "steps");
    // Placed below a stepper to show that sparing a layer does not spare what lies under it.
    auto underSteps = animated(*steps, loopAnimation(), "pulse");
    auto emitter = EmitterLayer::make();
    root.addSublayer(emitter);
    auto oneShot = animated(root, loopAnimation(2, 3), "fade");  // 3 repeats: not a loop
    auto pausedElsewhere = animated(root, loopAnimation(), "pulse");
    // Stopped by the test, not by the governor, which must neither count it, nor move its offset,
    // nor resume it.
    pausedElsewhere->speed = 0;
    pausedElsewhere->timeOffset = 0.3;

    PerfStill::setKeepSteppers(true);
    PerfStill::start(MotionLevel::low);
    loop.advance(1.4);  // the tick at 1 s
    EXPECT_EQ(ordinary->speed, 0);
    // The offset is the time of the tick, 1001, and not the 1001.4 the clock has reached by now.
    EXPECT_NEAR(ordinary->timeOffset, 1001.0, 1e-9) << "an ordinary loop keeps the time it was paused at";
    // This layer differs from the ordinary one only in its key. Offset 0 puts it at the start of
    // its loop, fully lit, so it never rests half faded.
    EXPECT_EQ(blink->speed, 0);
    EXPECT_EQ(blink->timeOffset, 0);  // attention loops rest at their first frame
    EXPECT_EQ(steps->speed, 1) << "steppers are kept while keepSteppers is on";
    EXPECT_EQ(underSteps->speed, 0) << "a kept stepper's sublayers are still examined";
    EXPECT_EQ(emitter->speed, 0) << "an emitter pauses without any animation";
    EXPECT_EQ(oneShot->speed, 1);
    EXPECT_EQ(pausedElsewhere->timeOffset, 0.3);
    // The four are the ordinary loop, the blink, the loop under the stepper and the emitter. The
    // kept stepper, the three-repeat fade and the layer stopped beforehand are left out.
    EXPECT_EQ(logCount("motion: settled \u2014 4 looping layer(s) paused (low)"), 1u);

    PerfStill::wake("change");
    EXPECT_EQ(pausedElsewhere->speed, 0) << "a layer someone else paused is not resumed";
    EXPECT_EQ(ordinary->speed, 1);

    PerfStill::setKeepSteppers(false);
    loop.advance(1.0);
    EXPECT_EQ(steps->speed, 0) << "without keepSteppers a stepper pauses like any loop";
}

TEST_F(PerfStillTest, TheSettleLineIsWrittenOncePerSettleAndLaterLoopsArePausedQuietly) {
    Layer& root = window("Board");
    animated(root, loopAnimation(), "pulse");
    PerfStill::start(MotionLevel::low);
    // Three ticks pass but only the one that settles writes a line.
    loop.advance(3);
    EXPECT_EQ(logCount("motion: settled"), 1u);
    auto late = animated(root, loopAnimation(), "pulse");
    loop.advance(1);
    EXPECT_EQ(late->speed, 0);
    EXPECT_EQ(logCount("motion: settled"), 1u);
    // A wake ends the settled state, so the next tick settles anew and writes again. This time the
    // line counts both loops, the late one included.
    PerfStill::wake("change");
    loop.advance(1);
    EXPECT_EQ(logCount("motion: settled \u2014 2 looping layer(s) paused (low)"), 1u);
}

// Once settled the governor walks the trees again only after something could have brought a loop:
// a loop added, a layer with one added, keepSteppers switched off.
TEST_F(PerfStillTest, AfterSettlingEveryWayALoopCanAppearIsStillPausedAtTheNextTick) {
    Layer& board = window("Board");
    // Spared while keepSteppers is on, so it is still running when the last case lets go of it.
    auto steps = animated(board, stepper(), "steps");
    PerfStill::setKeepSteppers(true);
    PerfStill::start(MotionLevel::low);
    loop.advance(2);
    ASSERT_TRUE(PerfStill::settled());
    EXPECT_EQ(steps->speed, 1);

    struct Case {
        const char* what;
        std::function<std::shared_ptr<Layer>()> bring;
    };
    const std::vector<Case> cases{
        {"a loop added to a layer already there", [&] {
             // The layer starts without an animation and a tick goes by, so its arrival has
             // already been dealt with. Only the loop added afterwards can make the governor look
             // again.
             auto plain = animated(board, nullptr, "");
             loop.advance(1);
             plain->addAnimation(loopAnimation(), "pulse");
             return plain;
         }},
        {"a layer with a loop added", [&] { return animated(board, loopAnimation(), "pulse"); }},
        {"keepSteppers switched off", [&] { PerfStill::setKeepSteppers(false); return steps; }},
    };
    for (const auto& c : cases) {
        auto lamp = c.bring();
        // The new loop has to be running first, or the pause after the tick would prove nothing.
        ASSERT_EQ(lamp->speed, 1) << c.what;
        loop.advance(1);
        EXPECT_EQ(lamp->speed, 0) << c.what;
    }
}

// A window nothing shows (parked beyond the screen's edge with another workspace, or ordered out)
// has its loops stand still even at the high level, which never settles; shown again, they breathe
// again from the frame they stood at.
TEST_F(PerfStillTest, LoopsOfAWindowNothingShowsStandStillAndGoOnWhenItShowsAgain) {
    // The server is given a known screen because parking is judged against the screen's edges. The
    // parked origin is (1439, -299) for a window of 400 × 300, which leaves a single point in the
    // lower right corner on screen. That still counts as not shown.
    const CGRect screen(0, 0, 1440, 900);
    std::static_pointer_cast<LocalWindowServer>(Application::shared().windowServerLink())
        ->setScreens({screenOf(1, screen, CGRect(0, 0, 1440, 875), 1, "Main")});
    Layer& root = window("Tile", CGRect(screen.minX() + 10, screen.minY() + 10, 400, 300));
    Window& tile = *windows.back();
    auto lamp = animated(root, loopAnimation(2), "pulse");
    PerfStill::start(MotionLevel::high);
    struct Case {
        const char* what;
        std::function<void()> hide, show;
    };
    const std::vector<Case> cases{
        {"parked with a point on screen",
         [&] { tile.setFrameOrigin(CGPoint{screen.maxX() - 1, screen.minY() + 1 - 300}); },
         [&] { tile.setFrameOrigin(CGPoint{screen.minX() + 10, screen.minY() + 10}); }},
        {"ordered out", [&] { tile.orderOut(); }, [&] { tile.orderFront(); }},
    };
    // The governor ticks on whole seconds of the clock.
    auto toNextTick = [&] { loop.advance(std::floor(clock->now()) + 1 - clock->now()); };
    for (const auto& c : cases) {
        toNextTick();
        ASSERT_EQ(lamp->speed, 1) << c.what;
        c.hide();
        toNextTick();
        ASSERT_EQ(lamp->speed, 0) << c.what;
        const double frozen = shownOpacity(*lamp);
        // Several ticks pass while the window is hidden, and none of them may shift the frozen
        // frame.
        loop.advance(3.3);
        EXPECT_NEAR(shownOpacity(*lamp), frozen, 1e-9) << c.what;
        c.show();
        toNextTick();
        EXPECT_EQ(lamp->speed, 1) << c.what << ": shown again, it breathes";
        EXPECT_NEAR(shownOpacity(*lamp), frozen, 1e-9) << c.what << ": from the frame it stood at";
        // Again the clock alone, so no tick comes between. Half a second of a 2 s loop changes the
        // opacity by 0.25, or by 0.75 if the loop starts over, and both are well past 0.1.
        clock->advance(0.5);
        EXPECT_GT(std::abs(shownOpacity(*lamp) - frozen), 0.1) << c.what;
    }
    EXPECT_FALSE(PerfStill::settled());
}

TEST_F(PerfStillTest, SetLevelToTheLevelInForceNeitherLogsNorWakes) {
    Layer& root = window("Board");
    auto lamp = animated(root, loopAnimation(), "pulse");
    PerfStill::start(MotionLevel::low);
    loop.advance(1);
    ASSERT_EQ(lamp->speed, 0);
    // The paused lamp is the witness: a wake would set its speed back to 1. The zero count also
    // shows that start writes no such line of its own.
    PerfStill::setLevel(MotionLevel::low);
    EXPECT_EQ(lamp->speed, 0);
    EXPECT_EQ(logCount("motion: low"), 0u);
    PerfStill::setLevel(MotionLevel::high);
    EXPECT_EQ(logCount("motion: high"), 1u);
    EXPECT_EQ(lamp->speed, 1);
}

TEST_F(PerfStillTest, WhileStillIsOnAWakeLeavesPausedLayersPaused) {
    Layer& root = window("Board");
    auto lamp = animated(root, loopAnimation(), "pulse");
    PerfStill::start(MotionLevel::low);
    loop.advance(1);
    // Still stops the window's root while the governor has already stopped the lamp, so two
    // separate pauses are in force. Switching still off must lift both, without a further wake.
    PerfStill::setStill(true, std::nullopt);
    EXPECT_TRUE(PerfStill::still());
    EXPECT_EQ(root.speed, 0);
    PerfStill::wake("change");
    EXPECT_EQ(lamp->speed, 0);
    PerfStill::setStill(false, std::nullopt);
    EXPECT_EQ(root.speed, 1);
    EXPECT_EQ(lamp->speed, 1);
    EXPECT_NE(logText().find("perf: still ON \u2014 animations frozen\n"), std::string::npos);
    EXPECT_NE(logText().find("perf: still off\n"), std::string::npos);
}

TEST_F(PerfStillTest, StillFilters) {
    struct Case {
        bool still;
        std::optional<std::string> only;
        std::vector<double> speeds;  // VORN·CONSOLE, VORN·RAILS, untitled (its class name)
        bool stillFlag;
        bool spectrum;
    };
    // A filter is a list of words split at commas, each matched against part of a title in any
    // case; a leading "!" turns the choice round. An untitled window goes by its class name, so
    // "window" finds it. A list of bare commas selects nothing. "spectrum" touches no window and
    // sets its own flag. Only a call without a filter raises the still flag.
    const std::vector<Case> cases = {
        {true, std::nullopt, {0, 0, 0}, true, false},
        {false, std::nullopt, {1, 1, 1}, false, false},
        {true, "console", {0, 1, 1}, false, false},
        {true, "CONSOLE,rails", {0, 0, 1}, false, false},
        {true, "!console", {1, 0, 0}, false, false},
        {true, "window", {1, 1, 0}, false, false},
        {true, ",,", {1, 1, 1}, false, false},
        {true, "spectrum", {1, 1, 1}, false, true},
    };
    Layer& console = window("VORN\u00B7CONSOLE");
    Layer& rails = window("VORN\u00B7RAILS");
    Layer& untitled = window("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.only.value_or("(none)") + (c.still ? " on" : " off"));
        // Speeds are put back before each row, so a row shows its own effect and not what an
        // earlier one left.
        for (Layer* l : {&console, &rails, &untitled}) l->speed = 1;
        PerfStill::setStill(c.still, c.only);
        EXPECT_EQ(console.speed, c.speeds[0]);
        EXPECT_EQ(rails.speed, c.speeds[1]);
        EXPECT_EQ(untitled.speed, c.speeds[2]);
        EXPECT_EQ(PerfStill::still(), c.stillFlag);
        EXPECT_EQ(PerfStill::spectrumZire(), c.spectrum);
    }
    PerfStill::setStill(true, "spectrum");
    PerfStill::setStill(true, "rails");
    EXPECT_FALSE(PerfStill::spectrumZire()) << "any other filter clears the spectrum hold";
}

TEST_F(PerfStillTest, AWindowThatClosesTakesItsPausedLayersWithIt) {
    std::weak_ptr<Layer> gone;
    {
        // The block ends the reference to the root layer, which is invalid once the windows are
        // cleared. The layer itself is kept only as a weak pointer, so it can expire only if the
        // governor's record of paused layers does not own it.
        Layer& root = window("Board");
        gone = animated(root, loopAnimation(), "pulse");
        PerfStill::start(MotionLevel::low);
        loop.advance(1);
        windows.clear();
    }
    EXPECT_TRUE(gone.expired());
    PerfStill::wake("change");  // finds nothing to resume
    // With no window left there is nothing to pause, yet the governor still reports itself
    // settled.
    loop.advance(2);
    EXPECT_TRUE(PerfStill::settled());
}

}  // namespace
}  // namespace vorn::test
