/*
 * Checks how the gaps between tiled windows are painted, and where the corner radii of windows
 * come from. The rails tests hand an arrangement to one render overload and sample pixels from the
 * other, which draws the layers into a bitmap, at a chosen media time if one is given. Accent
 * steps run on the fixture's loop, whose clock moves only when a test advances it, so the order of
 * the advances matters. The radii tests put a simulated desk behind the window server calls and
 * make it refuse in several ways.
 */
#include <gtest/gtest.h>

#include "Platform/simdesk/Desk.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/PrivateSL.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/theme/SkinDrawing.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

struct RailsWindowTest : EffectsHome {
    NSScreen screen = screenOf(1, CGRect(0, 0, 1920, 1080), CGRect(0, 0, 1920, 1055), 1, "Main");
    std::unique_ptr<RailsWindow> rails = std::make_unique<RailsWindow>(screen, CGPoint{0, 0});

    // Two tiles side by side under a 25-point menu bar, inner gap 9, outer gap 18.
    static Arrangement twoTiles() {
        Arrangement a;
        a.area = Rect{0, 25, 1920, 1055};
        // The numbers hang together: 18 + 918 = 936 and 936 + 18 = 954, so the tiles stand two
        // inner gaps apart with the rail at 945 in the middle. The rail runs 9 points past the
        // tiles at both ends, from 43 - 9 = 34 to 1062 + 9 = 1071.
        a.frames = {{1, Rect{18, 43, 918, 1019}}, {2, Rect{954, 43, 948, 1019}}};
        Rail r;
        r.from = {945, 34};
        r.to = {945, 1071};
        r.tag = 1;
        a.rails = {r};
        return a;
    }
    static bool painted(const Color& c) { return c.alpha > 0.9; }
    static bool near(const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
    }
    // The colour is dereferenced unchecked, so the tests call this only after an arrangement has
    // been rendered.
    Color fill(int k) const { return *rails->segLayers()[k]->fillColor; }
};

TEST_F(RailsWindowTest, PaintsTheGapsAndCutsTheWindowsOut) {
    // Only window 2 is given a corner radius; window 1 has no entry and is cut with the 20-point
    // corner checked below.
    rails->render(twoTiles(), Gaps{9, 18}, {{2, 12.0}}, true, false);
    EXPECT_EQ(rails->title(), "VORN\u00B7RAILS");
    EXPECT_EQ(rails->level(), WindowLevel::desktopIcon + 1);
    Bitmap shot = rails->render(1);
    ASSERT_TRUE(shot.writePNG(home / "rails.png"));
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/rails.png");

    EXPECT_TRUE(painted(shot.pixel(945, 40))) << "the band shows in the gap";
    EXPECT_TRUE(painted(shot.pixel(945, 600))) << "the rail between the tiles";
    EXPECT_EQ(shot.pixel(400, 500).alpha, 0) << "nothing inside a window";
    EXPECT_EQ(shot.pixel(1400, 500).alpha, 0);
    EXPECT_TRUE(painted(shot.pixel(19, 44))) << "the painting reaches into a window's 20-point rounded corner";
    // This pixel tells the radii apart. Its centre lies 4.5 points in from both sides of window
    // 2's corner: that is 10.6 from the centre of a 12-point arc, so inside the window, but 21.9
    // from the centre of a 20-point arc, which would leave it painted.
    EXPECT_EQ(shot.pixel(958, 47).alpha, 0) << "a 12-point corner leaves less";
    // The right edge bar is segmented: somewhere along it a segment shows an accent colour.
    bool accent = false;
    // x 1911 is the middle of the right gap, 1902 to 1920. Index 0 is the tone and is left out, as
    // only 1 to 4 are accents.
    for (int y = 60; y < 1050 && !accent; y += 5)
        for (int k = 1; k < 5 && !accent; ++k) accent = near(shot.pixel(1911, y), fill(k));
    EXPECT_TRUE(accent) << "an accent segment on the right edge bar";
    EXPECT_TRUE(near(shot.pixel(1911, 40), fill(0)) || near(shot.pixel(1911, 40), *rails->band()->fillColor));

    rails->render(twoTiles(), Gaps{9, 18}, {}, false, false);
    EXPECT_EQ(rails->render(1).pixel(945, 600).alpha, 0) << "hidden when not visible";
}

TEST_F(RailsWindowTest, ThePowerUpLightsThePaintingInAWave) {
    rails->render(twoTiles(), Gaps{9, 18}, {}, true, false);
    // The start lies slightly ahead, and the bitmaps are then drawn for times counted from it, so
    // the wave is sampled without waiting for it.
    double start = currentMediaTime() + 0.05;
    rails->powerUp(CGPoint{0, 25}, start);
    // The left gap shows the band alone (there is no left edge bar); the segments' ground stays lit.
    Bitmap early = rails->render(1, start + 0.01);
    EXPECT_EQ(early.pixel(9, 500).alpha, 0) << "dark before its turn";
    EXPECT_TRUE(painted(early.pixel(945, 600))) << "the segments' ground under the rail's bar";
    Bitmap mid = rails->render(1, start + 0.9);
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)mid.writePNG(std::string(keep) + "/rails-powerup.png");
    EXPECT_TRUE(painted(rails->render(1, start + 2.2).pixel(9, 500))) << "lit once the wave is over";
    EXPECT_FALSE(rails->segBase()->animation("powerUp")) << "the segments' ground takes no part";
}

TEST_F(RailsWindowTest, LayersPulseAndPowerUpWithoutTheSegmentGround) {
    ASSERT_EQ(rails->container()->sublayers().size(), 8u);
    EXPECT_EQ(rails->pulseLayers.size(), 7u);
    auto lit = rails->powerUpLayers();
    EXPECT_EQ(lit.size(), 7u);
    // The cast brings both pointers to the base type, so that the comparison is one of identity.
    for (const auto& l : lit) EXPECT_NE(l, std::static_pointer_cast<Layer>(rails->segBase()));
    EXPECT_EQ(rails->container()->mask(), rails->cutouts());
    EXPECT_EQ(rails->cutouts()->fillRule, FillRule::evenOdd);
}

TEST_F(RailsWindowTest, AccentsMoveOnEveryEighteenSecondsAndComeBackAfterFour) {
    rails->render(twoTiles(), Gaps{9, 18}, {}, true, false);
    // Colours are copied out before the first step, because fill() reads whatever the layer holds
    // now.
    std::array<Color, 5> start;
    for (int k = 0; k < 5; ++k) start[k] = fill(k);
    loop.advance(17.9);
    EXPECT_EQ(rails->accentOffset(), 0);
    loop.advance(0.1);
    EXPECT_EQ(rails->accentOffset(), 1);
    EXPECT_EQ(fill(1), start[2]) << "each accent moves one place along";
    EXPECT_EQ(fill(0), start[0]) << "the tone stays";
    // Each segment whose colour changed fades to it; one that keeps its colour (two accents of the
    // palette alike) is not faded, and so not drawn again on every frame of the others' fade.
    int stayed = 0;
    for (int k = 1; k < 5; ++k) {
        const bool same = fill(k) == start[k];
        EXPECT_EQ(rails->segLayers()[k]->animation("cycle") != nullptr, !same) << "segment " << k;
        stayed += same;
    }
    // Without a pair of equal neighbours the loop above would only have tested segments that fade.
    EXPECT_GT(stayed, 0) << "the palette has two accents alike";
    // Three more steps of 18 seconds make four in all, which brings the offset from 1 round to 0.
    loop.advance(54);
    EXPECT_EQ(rails->accentOffset(), 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(fill(k), start[k]);

    MotionPreference::setReduceMotion(true);
    loop.advance(18);
    EXPECT_EQ(rails->accentOffset(), 0);
    MotionPreference::setReduceMotion(false);
    rails->render(twoTiles(), Gaps{9, 18}, {}, false, false);
    loop.advance(18);
    EXPECT_EQ(rails->accentOffset(), 0) << "a hidden painting does not cycle";

    // While the desk rests the accents stand still, with no timer left to wake the loop; from the
    // wake they step on again.
    rails->render(twoTiles(), Gaps{9, 18}, {}, true, false);
    rails->setResting(true);
    // Counted after the rest has begun, so this is the number without the step's timer.
    const size_t timers = loop.timerCount();
    // Three periods, not four: after four steps the offset would be 0 again and a timer still
    // running would go unnoticed.
    loop.advance(54);
    EXPECT_EQ(rails->accentOffset(), 0) << "the accents stand still while the desk rests";
    rails->setResting(false);
    EXPECT_EQ(loop.timerCount(), timers + 1) << "the step's timer is back";
    loop.advance(18);
    EXPECT_EQ(rails->accentOffset(), 1);

    rails.reset();
    // Nothing is compared here; the two periods only have to pass without a callback touching the
    // destroyed object.
    loop.advance(36);  // a late tick finds the window gone
}

struct PrivateRadiiTest : EffectsHome {
    std::shared_ptr<Desk> desk = std::make_shared<Desk>(loop);
    uint32_t round = 0, square = 0;

    // The two windows differ only in corner size. The entry points are kept between calls, so they
    // are dropped here and again in the destructor, or one test's lookup would serve the next.
    PrivateRadiiTest() {
        Desk::install(desk);
        PrivateSL::resetForTesting();
        DeskDisplay main;
        main.frame = CGRect(0, 0, 1440, 900);
        desk->setDisplays({main});
        DeskApplication app;
        app.name = "Notes";
        app.bundle = "com.example.Notes";
        pid_t pid = desk->launch(app);
        DeskWindow w;
        w.pid = pid;
        w.bounds = CGRect(0, 0, 400, 300);
        w.cornerSize = CGSize{16, 16};
        round = desk->openWindow(w).value_or(0);
        w.cornerSize = CGSize{0, 0};
        square = desk->openWindow(w).value_or(0);
        loop.drain();
    }
    ~PrivateRadiiTest() override {
        PrivateSL::resetForTesting();
        // Events still on their way are waited for while the desk is installed; only then is it
        // taken out.
        desk->waitEventsRouted();
        Desk::install(nullptr);
    }
};

TEST_F(PrivateRadiiTest, RadiiComeFromTheWindowServerWhenItsFrameworkAnswers) {
    auto radii = PrivateSL::resolvedRadii({round, square, 99999});
    ASSERT_TRUE(radii);
    EXPECT_EQ(radii->size(), 2u) << "unknown windows are left out";
    EXPECT_EQ(radii->at(round), (CGSize{16, 16}));
    EXPECT_EQ(PrivateSL::cornerRadius(radii->at(round)), 16.0);
    // The square window is in the map, yet its zero size yields no radius: being listed and having
    // a usable radius are separate answers.
    EXPECT_EQ(PrivateSL::cornerRadius(radii->at(square)), std::nullopt);
    EXPECT_EQ(PrivateSL::resolvedRadii({}), std::nullopt) << "an empty list asks nothing";

    desk->setSkyLightRefusal(Desk::SkyLightRefusal::query);
    EXPECT_EQ(PrivateSL::resolvedRadii({round}), std::nullopt);
    desk->setSkyLightRefusal(Desk::SkyLightRefusal::iterator);
    EXPECT_EQ(PrivateSL::resolvedRadii({round}), std::nullopt);
    desk->setSkyLightRefusal(Desk::SkyLightRefusal::none);

    // The order matters here: the framework goes away first and the kept entry points still
    // answer, then the reset forces a new lookup, which fails.
    desk->setSkyLight(false);
    EXPECT_TRUE(PrivateSL::resolvedRadii({round})) << "entry points are looked up once and kept";
    PrivateSL::resetForTesting();
    EXPECT_EQ(PrivateSL::resolvedRadii({round}), std::nullopt) << "without the framework there are no radii";
}

TEST(PrivateSLCornerRadius, AcceptsOnlyFiniteSizesUpToAHundred) {
    struct Case {
        CGSize size;
        std::optional<double> radius;
    };
    // The larger side is the radius, so 10 by 12 gives 12, and one side may be zero, as in 0.51 by
    // 0. It has to be above 0.5 and at most 100: 0.5 is refused and 100 accepted. One negative or
    // non-finite side refuses the whole size, even when the other side is good.
    const std::vector<Case> cases = {
        {{0.4, 0.3}, std::nullopt}, {{10, 12}, 12.0}, {{-1, 10}, std::nullopt}, {{10, 120}, std::nullopt},
        {{0.5, 0.5}, std::nullopt}, {{0.51, 0}, 0.51}, {{100, 100}, 100.0}, {{NAN, 5}, std::nullopt},
        {{INFINITY, 5}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PrivateSL::cornerRadius(c.size), c.radius) << c.size.width << "×" << c.size.height;
}

}  // namespace
}  // namespace vorn::test
