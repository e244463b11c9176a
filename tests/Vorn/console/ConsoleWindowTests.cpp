/*
 * Checks a single console window without a window manager. Each test builds one with make(), feeds
 * it a name, workspaces, rows or weather, and reads the outcome from its state s, its layers or a
 * rendered bitmap. Time is driven by hand: clock->advance() moves the clock and loop.runOnce(0)
 * then lets due timers fire, so the two go together in that order. Look, palette, alert and
 * switched-off widgets are static state shared by the consoles, set before make() or taken up by
 * retheme().
 */
#include <gtest/gtest.h>

#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/MediaTime.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

// A reading of a temperature and code only (the chrome shows no more of it).
Weather::Snapshot weatherReading(double temp, int code) {
    Weather::Snapshot s;
    s.temp = temp;
    s.code = code;
    return s;
}


struct ConsoleWindowTest : ConsoleHome {};

// In both looks: the cassette's bar texts are made attributed, and what is set later must show.
TEST_F(ConsoleWindowTest, SetShowsNameLayoutAndGapSuffix) {
    for (bool cassette : {false, true}) {
        SCOPED_TRACE(cassette ? "cassette" : "standard");
        Theme::cassette = cassette;
        auto c = make();
        struct Case {
            std::optional<std::string> app;
            std::string layout;
            GapScale gaps;
            std::string appShown, layoutShown;
        };
        // Names are shown in capitals while the layout's text keeps its case, with a suffix only
        // when the gaps are not full. An absent name shows a dash, and straße becomes STRASSE, so
        // capitals can't be made byte by byte.
        const Case cases[] = {
            {std::nullopt, "DWINDLE", GapScale::full, "\u2014", "DWINDLE"},
            {"Safari", "DWINDLE", GapScale::half, "SAFARI", "DWINDLE \u00B7HALF"},
            {"straße", "Master\u00B7C", GapScale::off, "STRASSE", "Master\u00B7C \u00B7NOGAP"},
        };
        // One console takes the cases in turn, so each set() must also clear what the one before
        // it showed: after HALF the last case may show NOGAP alone.
        for (const auto& k : cases) {
            c->set(k.app, k.layout, k.gaps);
            EXPECT_EQ(shown(c->s.appText), k.appShown);
            EXPECT_EQ(shown(c->s.layoutText), k.layoutShown);
        }
        c->setDropHint("drop on 3");
        // The name arrives while the hint is up, so it may only be remembered; clearing the hint
        // then shows it without another set().
        c->set(std::string("Notes"), "DWINDLE", GapScale::full);
        EXPECT_EQ(shown(c->s.appText), "DROP ON 3") << "the hint wins";
        EXPECT_EQ(c->s.lastApp, "Notes") << "the name is still remembered";
        c->setDropHint(std::nullopt);
        EXPECT_EQ(shown(c->s.appText), "NOTES");
    }
}

TEST_F(ConsoleWindowTest, FlashRestoresAfterItsTimeAndIsCutShort) {
    for (bool cassette : {false, true}) {
        SCOPED_TRACE(cassette ? "cassette" : "standard");
        Theme::cassette = cassette;
        auto c = make();
        c->set(std::string("Safari"), "DWINDLE", GapScale::full);
        c->flash("desk restored", 2.2);
        EXPECT_EQ(shown(c->s.appText), "DESK RESTORED");
        clock->advance(2.1);
        loop.runOnce(0);
        EXPECT_EQ(shown(c->s.appText), "DESK RESTORED");
        clock->advance(0.2);
        loop.runOnce(0);
        EXPECT_EQ(shown(c->s.appText), "SAFARI");

        // A second flash is cut short when the first one's restore runs.
        c->flash("one", 2.2);
        clock->advance(1);
        loop.runOnce(0);
        // The first restore is due at 2.2 s and the second at 3.2 s. The clock stands at 2.3 s
        // after the next advance, so only the first can have run, and it already brings the name
        // back.
        c->flash("two", 2.2);
        clock->advance(1.3);
        loop.runOnce(0);
        EXPECT_EQ(shown(c->s.appText), "SAFARI");
        // A focus change ends a flash at once.
        c->flash("three", 2.2);
        c->set(std::string("Notes"), "DWINDLE", GapScale::full);
        EXPECT_EQ(shown(c->s.appText), "NOTES");
        clock->advance(2.3);
        loop.runOnce(0);
    }
}

TEST_F(ConsoleWindowTest, RebuildReplaysInputsAndKeepsOneClockTimer) {
    auto c = make();
    size_t timers = loop.timerCount();
    EXPECT_EQ(shown(c->s.appText), "\u2014") << "a build before any input";
    c->set(std::string("Terminal"), "DWINDLE", GapScale::half);
    c->setWorkspaces(2, {2, 4});
    c->setWindows({item(7, "Terminal", true), item(9, "Notes")});
    c->updateWeather(weatherReading(21.5, 0));
    // Five rebuilds in a row make leftovers visible: a clock timer started anew without stopping
    // the old one would raise the count each time, and layers that are not replaced would pile up.
    for (int i = 0; i < 5; ++i) c->retheme();
    size_t panels = (c->s.spectrumTimer ? 1 : 0) + (c->s.dataTimer ? 1 : 0);
    EXPECT_EQ(loop.timerCount(), timers + 1 + panels) << "one rail export pending besides the one clock and the panels' timers";
    EXPECT_EQ(shown(c->s.appText), "TERMINAL");
    EXPECT_EQ(shown(c->s.layoutText), "DWINDLE \u00B7HALF");
    // 21.5 is shown rounded to 22, and code 0 as the sun.
    EXPECT_EQ(shown(c->s.wxText), "\u2600 22\u00B0");
    EXPECT_EQ(c->s.rowHits.size(), 2u);
    EXPECT_EQ(c->s.stripLayers.size(), 9u);
    EXPECT_EQ(c->s.lastCurrent, 2);
}

TEST_F(ConsoleWindowTest, AlertPulsesShareOneBeginTimeAfterARebuild) {
    auto c = make();
    Theme::alertActive = true;
    Theme::alertPulseStart = currentMediaTime() + 0.05;
    c->retheme();
    ASSERT_FALSE(c->pulseLayers.empty());
    std::optional<double> begin;
    for (const auto& l : c->pulseLayers) {
        auto a = l->animation("alert");
        ASSERT_TRUE(a);
        // The first layer's begin time is the measure for the rest; layers built one after another
        // would blink out of step if each took its own start.
        if (!begin) begin = a->beginTime;
        EXPECT_DOUBLE_EQ(a->beginTime, *begin);
    }
    Theme::alertActive = false;
    c->retheme();
    for (const auto& l : c->pulseLayers) EXPECT_FALSE(l->animation("alert")) << "no alert, all still";
}

TEST_F(ConsoleWindowTest, ClockAndStardateFromTheRunLoopsWallClock) {
    auto c = make();
    // The manual clock's wall time starts at 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(shown(c->s.clockText), "22:13");
    EXPECT_EQ(shown(c->s.stardateText), "23\u00B71114");
    EXPECT_DOUBLE_EQ(c->s.clockText->frame().minY(), 2);
    // From 22:13:20, 60 s lead to 22:14:20; a single loop run must show the time of now rather
    // than count ticks.
    clock->advance(60);
    loop.runOnce(0);
    EXPECT_EQ(shown(c->s.clockText), "22:14") << "the 20 s tick";

    Theme::setPalette(Palette::dash().front());
    c->retheme();
    EXPECT_DOUBLE_EQ(c->s.clockText->frame().minY(), 6) << "4 points lower in the DASH family";
    ASSERT_TRUE(c->s.clockText->attributedString);
    auto runs = c->s.clockText->attributedString->runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().attributes.color, DASHSkin::red());
}

// Off screen the clock and the data panel's beat stop with their timers, a rebuild or a new list
// starts neither, and back on screen both run again, the clock showing the time of now at once.
TEST_F(ConsoleWindowTest, OffScreenTheClockAndTheDataBeatHaveNoTimer) {
    auto c = make();
    const CGRect panel(0, 400, 146, 150);
    c->layoutDataPanel(panel);
    ASSERT_NE(c->s.timer, 0u);
    ASSERT_NE(c->s.dataTimer, 0u) << "the data panel is laid out and beats";
    const size_t running = loop.timerCount();

    c->setOffScreen(true);
    EXPECT_EQ(c->s.timer, 0u);
    EXPECT_EQ(c->s.dataTimer, 0u);
    EXPECT_EQ(loop.timerCount(), running - 2);
    c->retheme();
    c->layoutDataPanel(panel);
    EXPECT_EQ(c->s.timer, 0u) << "a rebuild off screen starts no clock";
    EXPECT_EQ(c->s.dataTimer, 0u) << "a new layout off screen starts no beat";
    const int64_t beat = c->s.dataTick;
    clock->advance(120);
    loop.runOnce(0);
    EXPECT_EQ(c->s.dataTick, beat);
    EXPECT_EQ(shown(c->s.clockText), "22:13") << "the clock stood still";

    c->setOffScreen(false);
    EXPECT_EQ(shown(c->s.clockText), "22:15") << "the time of now at once";
    EXPECT_NE(c->s.timer, 0u);
    EXPECT_NE(c->s.dataTimer, 0u);
    // One second gives one beat, so the 120 s spent off screen are not made up for.
    clock->advance(1);
    loop.runOnce(0);
    EXPECT_EQ(c->s.dataTick, beat + 1);
}

// Which of the machine's readings a console shows: none off screen; on screen the bar's widgets that
// are on the bar, and the ambient panel's instruments while it is laid out.
TEST_F(ConsoleWindowTest, ShownReadoutsFollowTheWidgetsOnScreen) {
    struct Case {
        std::set<std::string> off;
        bool ambient;  // a rail tall enough for the ambient panel
        bool cpu, memory, wifi, disk, temperature;
    };
    const Case cases[] = {
        {{}, false, true, true, true, true, true},
        {{"cpu", "mem", "wf", "ssd", "temp"}, false, false, false, false, false, false},
        {{"ssd", "temp"}, false, true, true, true, false, false},
        {{"cpu", "mem", "wf", "ssd", "temp"}, true, true, true, true, false, false},
    };
    for (const Case& k : cases) {
        // Set before make(), for the console to be built with this choice of widgets. In the last
        // case all five are off and the ambient panel alone asks for processor, memory and
        // wireless readings, which is why disk and temperature stay false.
        ConsoleWindow::widgetsOff = k.off;
        auto c = make();
        if (k.ambient) c->setWindows({item(7, "Terminal", true)});
        EXPECT_FALSE(c->shownReadouts().any()) << "not yet on screen";
        c->orderFrontRegardless();
        ASSERT_EQ(!c->s.ambient->hidden && c->s.ambient->superlayer(), k.ambient);
        const auto shown = c->shownReadouts();
        SCOPED_TRACE(::testing::Message() << k.off.size() << " off, ambient " << k.ambient);
        EXPECT_EQ(shown.cpu, k.cpu);
        EXPECT_EQ(shown.memory, k.memory);
        EXPECT_EQ(shown.wifi, k.wifi);
        EXPECT_EQ(shown.disk, k.disk);
        EXPECT_EQ(shown.temperature, k.temperature);
        c->orderOut();
        EXPECT_FALSE(c->shownReadouts().any());
    }
}

TEST_F(ConsoleWindowTest, NeverKeyNorMainAndLetsTheMouseThrough) {
    auto c = make();
    EXPECT_FALSE(c->canBecomeKey());
    EXPECT_FALSE(c->canBecomeMain());
    EXPECT_TRUE(c->ignoresMouseEvents());
    EXPECT_EQ(c->title(), "VORN\u00B7CONSOLE");
}

TEST_F(ConsoleWindowTest, CassetteBuildsItsOwnFrame) {
    Theme::cassette = true;
    auto c = make();
    // The console keeps the frame it was built with, so the flag can go back at once; doing it
    // before the ASSERT means an early return can't leave it set for later tests.
    Theme::cassette = false;
    ASSERT_FALSE(c->canvasLayer().sublayers().empty());
    EXPECT_EQ(c->canvasLayer().sublayers().front()->name, "ground");
    EXPECT_EQ(c->s.stripRect, CGRect(60, 27, 198, 28));
}

TEST_F(ConsoleWindowTest, ATimerOrRestoreAfterTheConsoleIsGoneRunsNothing) {
    auto c = make();
    c->flash("bye", 2.2);
    c->setWindows({item(1, "Notes")});
    // The flash's restore, the clock and the rail export are all still pending when the console
    // goes. 25 s is past the 2.2 s restore and the 20 s tick, so whatever is still in the loop for
    // them comes due in this one run.
    c.reset();
    clock->advance(25);
    EXPECT_NO_FATAL_FAILURE(loop.runOnce(0));
    EXPECT_FALSE(Paths::exists(home / "rail.json")) << "the export held the console weakly";
}

TEST_F(ConsoleWindowTest, RendersTheChromeAroundTheTilingArea) {
    auto c = make();
    c->set(std::string("Safari"), "DWINDLE", GapScale::full);
    c->setWorkspaces(0, {0, 3});
    c->setWindows({item(1, "Safari", true), item(2, "Terminal"), item(3, "Notes"), item(4, "Finder", false, true)});
    Bitmap shot = c->render(1);
    // With VORN_KEEP_PNG naming a folder the picture is kept there for a look; a failed write is
    // ignored and doesn't fail the test.
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/console.png");
    // Each channel may differ by less than 0.06, about 15 of 255 steps, which leaves room for
    // rounding and blending; alpha is not compared, so the clear area is checked on its own below.
    auto near = [](const Color& a, const SRGBColour& b) {
        return std::abs(a.red - b.r) < 0.06 && std::abs(a.green - b.g) < 0.06 && std::abs(a.blue - b.b) < 0.06;
    };
    const Palette& p = Theme::palette();
    EXPECT_TRUE(near(shot.pixel(240, 40), p.band)) << "the head elbow's arm";
    EXPECT_TRUE(near(shot.pixel(400, 925), Theme::accent(0))) << "the footer band";
    EXPECT_TRUE(near(shot.pixel(300, 45), Theme::accent(0))) << "the application-name pill";
    EXPECT_TRUE(near(shot.pixel(148, 166), p.ground)) << "the rail's margin beside the rows";
    EXPECT_EQ(shot.pixel(800, 500).alpha, 0) << "the tiling area stays clear";
}

}  // namespace
}  // namespace vorn::test
