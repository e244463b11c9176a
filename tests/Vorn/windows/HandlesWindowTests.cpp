/*
 * Checks the overlay that draws gap bars, a drop target outline and a focus ring over one display,
 * by reading its layers and by probing pixels of a rendered bitmap. An arrangement's rails and the
 * gaps go through render(), which yields both the bars that bar() hit-tests and the path on the
 * bars layer; the drop target and the focus ring are set by separate calls on layers of their own.
 * Bars, targets and tiles are in desk coordinates while bitmap pixels count from the display's
 * left edge, hence the 1920 subtracted from x. The theme is global state that is read during a
 * call, so alertActive and cassette are set just before it and put back right after.
 */
#include "Vorn/windows/HandlesWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesView.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

// A 1920 × 1080 display to the right of a primary display of the same size: desk origin (1920, 0).
NSScreen sideScreen() {
    // Screen frames count y upwards, so a visible height of 1055 from y 0 leaves out the top 25
    // points. sideTiles() describes the same area from the top, beginning at y 25.
    NSScreen s;
    s.frame = CGRect(1920, 0, 1920, 1080);
    s.visibleFrame = CGRect(1920, 0, 1920, 1055);
    s.localizedName = "Side";
    s.backingScaleFactor = 1;
    return s;
}

// Two columns split at x 2500 on the side display, the right one split in two rows at y 552.
Arrangement sideTiles() {
    // The rails stop 9 points short of the area's edges and of each other: 25 + 9 = 34, 1080 - 9 =
    // 1071, 2500 + 9 = 2509 and 3840 - 9 = 3831. The last number of each rail is the tag its bar
    // carries.
    Arrangement a;
    a.area = Rect{1920, 25, 1920, 1055};
    a.rails = {Rail{{2500, 34}, {2500, 1071}, Rail::Kind::split, 1},
               Rail{{2509, 552}, {3831, 552}, Rail::Kind::split, 2}};
    return a;
}

// The base is constructed before the member, so the fixture's home is in place by the time the
// overlay is made. Each test gets a new overlay.
struct HandlesWindowTest : EffectsHome {
    std::unique_ptr<HandlesWindow> handles = std::make_unique<HandlesWindow>(sideScreen(), CGPoint{1920, 0}, "side:1");

    // Leaves alpha out, so that a faint bar can be matched by colour alone; the tests check its
    // opacity of 0.015 separately.
    static bool near(const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02;
    }
    // The path runs 1 point inside the rectangle on each side while the radius stays as given:
    // {2000, 100, 600, 400} becomes (2001, 101, 598, 398).
    static Path outline(Rect r, double radius) {
        return Path::roundedRect(CGRect(r.x + 1, r.y + 1, r.w - 2, r.h - 2), radius);
    }
};

TEST_F(HandlesWindowTest, IsAClickThroughOverlayWithItsThreeLayers) {
    EXPECT_EQ(handles->title(), "VORN\u00B7HANDLES");
    EXPECT_EQ(handles->level(), WindowLevel::normal);
    EXPECT_TRUE(handles->ignoresMouseEvents());
    EXPECT_TRUE(std::dynamic_pointer_cast<HandlesView>(handles->contentView()));
    EXPECT_EQ(handles->display(), "side:1");
    EXPECT_EQ(handles->dropLayer()->zPosition, 20);
    EXPECT_EQ(handles->dropLayer()->lineWidth, 5);
    EXPECT_EQ(handles->focusLayer()->zPosition, 10);
    EXPECT_EQ(handles->focusLayer()->lineWidth, 2);
    EXPECT_TRUE(handles->focusLayer()->hidden);
    EXPECT_FALSE(handles->barsLayer()->strokeColor);
    ASSERT_EQ(handles->pulseLayers.size(), 1u);
    // Compares pointers, not values: the pulse works on the very layer that draws the bars.
    EXPECT_EQ(handles->pulseLayers[0], std::static_pointer_cast<Layer>(handles->barsLayer()));
    EXPECT_TRUE(handles->bars().empty());
}

TEST_F(HandlesWindowTest, BarsComeFromTheArrangementAndLandOnTheirDisplay) {
    handles->render(sideTiles(), Gaps{9, 18}, true, false);
    ASSERT_EQ(handles->bars().size(), 2u);
    // A bar is its rail widened by 9 points to each side: 2500 - 9 = 2491 with width 18 and height
    // 1071 - 34 = 1037. For the second, 552 - 9 = 543 and 3831 - 2509 = 1322; its `true` marks it
    // as horizontal.
    EXPECT_EQ(handles->bars()[0], (HandlesWindow::Bar{Rect{2491, 34, 18, 1037}, 1, false, "side:1"}));
    EXPECT_EQ(handles->bars()[1], (HandlesWindow::Bar{Rect{2509, 543, 1322, 18}, 2, true, "side:1"}));
    // The hit area reaches 6 points past the drawn bar, which ends at 2509: x 2515 still hits,
    // 2516 does not.
    auto hit = handles->bar(Point{2500 + 9 + 6, 300});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->tag, 1);
    EXPECT_FALSE(handles->bar(Point{2500 + 9 + 7, 300}));
    EXPECT_FALSE(handles->barsLayer()->hidden);
    EXPECT_FALSE(handles->barsLayer()->animation("path"));
    EXPECT_TRUE(near(*handles->barsLayer()->fillColor, toColor(Theme::palette().band)));
    EXPECT_NEAR(handles->barsLayer()->fillColor->alpha, 0.015, 1e-9);

    // The bar at desk x 2500 is drawn 580 points from the display's left edge.
    Bitmap shot = handles->render(1);
    EXPECT_EQ(shot.width(), 1920);
    // The bar covers 571 to 589 here. 572 is just inside; 568 and 592 are outside and stay blank,
    // although 592, desk x 2512, would still hit.
    EXPECT_GT(shot.pixel(580, 300).alpha, 0);
    EXPECT_GT(shot.pixel(572, 300).alpha, 0);
    EXPECT_EQ(shot.pixel(568, 300).alpha, 0);
    EXPECT_EQ(shot.pixel(592, 300).alpha, 0);
    EXPECT_EQ(shot.pixel(2500 - 1920 - 400, 300).alpha, 0);
}

TEST_F(HandlesWindowTest, WithTheGapsOffThereAreNoBarsToDrawOrHit) {
    // Rendered with gaps first, so that the second call has real bars to remove.
    handles->render(sideTiles(), Gaps{9, 18}, true, false);
    handles->render(sideTiles(), Gaps{0, 0}, true, false);
    EXPECT_TRUE(handles->bars().empty());
    ASSERT_TRUE(handles->barsLayer()->path);
    // The path is emptied, not unset. The loop then samples the whole display every 10 points, so
    // a bar left behind for hit-testing would be found as well.
    EXPECT_TRUE(handles->barsLayer()->path->isEmpty());
    for (double x = 1920; x < 3840; x += 10)
        for (double y = 0; y < 1080; y += 10) ASSERT_FALSE(handles->bar(Point{x, y}));
}

TEST_F(HandlesWindowTest, BarsTakeTheAlertColourHideWhenNotVisibleAndMorphWhenAnimated) {
    Theme::alertActive = true;
    handles->render(sideTiles(), Gaps{9, 18}, false, true);
    // Put back before the checks. The layer keeps the colour it was given during render(), so the
    // alert colour is still there to compare.
    Theme::alertActive = false;
    EXPECT_TRUE(near(*handles->barsLayer()->fillColor, toColor(Theme::palette().alert)));
    EXPECT_NEAR(handles->barsLayer()->fillColor->alpha, 0.015, 1e-9);
    EXPECT_TRUE(handles->barsLayer()->hidden);
    EXPECT_EQ(handles->bars().size(), 2u);  // hidden bars still describe what the layout offers
    EXPECT_TRUE(handles->barsLayer()->animation("path"));
    handles->render(sideTiles(), Gaps{9, 18}, true, false);
    EXPECT_FALSE(handles->barsLayer()->animation("path")) << "a plain render cancels the morph";
}

TEST_F(HandlesWindowTest, TheDropTargetIsOutlinedInsideTheRectangleAndRemovedAtOnce) {
    const Rect target{2000, 100, 600, 400};
    handles->setDropTarget(target);
    ASSERT_TRUE(handles->dropLayer()->path);
    EXPECT_EQ(*handles->dropLayer()->path, outline(target, 20));
    EXPECT_TRUE(near(*handles->dropLayer()->strokeColor, toColor(Theme::palette().primary)));
    EXPECT_FALSE(handles->dropLayer()->fillColor);
    EXPECT_FALSE(handles->dropLayer()->hidden);
    Bitmap shot = handles->render(1);
    // Desk x 2001 lies on the left edge of the outline and x 2300 in the middle of the target,
    // both at half its height.
    EXPECT_TRUE(near(shot.pixel(2001 - 1920, 300), toColor(Theme::palette().primary)));
    EXPECT_EQ(shot.pixel(2300 - 1920, 300).alpha, 0) << "an outline, not a fill";

    handles->setDropTarget(std::nullopt);
    // Hidden, without a path and without animations: the very next bitmap has to be blank at the
    // edge where the line was.
    EXPECT_TRUE(handles->dropLayer()->hidden);
    EXPECT_FALSE(handles->dropLayer()->path);
    EXPECT_TRUE(handles->dropLayer()->animationKeys().empty()) << "no fade";
    EXPECT_EQ(handles->render(1).pixel(2001 - 1920, 300).alpha, 0);
}

TEST_F(HandlesWindowTest, TheFocusRingFollowsTheLook) {
    struct Case {
        const char* name;
        bool cassette;
        const Palette* palette;
        double width;
        double glow;
    };
    // Copied, so that the cases can point to it for the length of the loop. The first two cases
    // differ by palette alone, the third by the cassette flag.
    const Palette coral = *Palette::find("Coral");
    const Case cases[] = {
        {"VORN", false, &coral, 2, 0},
        {"DASH", false, &Palette::scannerRed(), 2.5, 0},
        {"cassette", true, &coral, 1.5, 0.9},
    };
    const Rect tile{2000, 60, 700, 500};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Theme::setPalette(*c.palette);
        Theme::cassette = c.cassette;
        handles->setFocusRing(tile, 12);
        Theme::cassette = false;
        const auto& ring = *handles->focusLayer();
        const Color primary = toColor(c.palette->primary);
        // Skin::current() is read after the flag has been put back, so it serves only the two
        // cases without cassette; the cassette ring is expected in the palette's primary.
        const Color expected = c.cassette ? primary : Skin::current().focusBorder().second;
        EXPECT_FALSE(ring.hidden);
        EXPECT_DOUBLE_EQ(ring.lineWidth, c.width);
        ASSERT_TRUE(ring.strokeColor);
        EXPECT_TRUE(near(*ring.strokeColor, expected));
        EXPECT_DOUBLE_EQ(ring.shadowOpacity, c.glow);
        ASSERT_TRUE(ring.shadowColor);
        EXPECT_TRUE(near(*ring.shadowColor, primary));
        EXPECT_EQ(ring.shadowRadius, 6);
        EXPECT_EQ(ring.shadowOffset, (CGSize{0, 0}));
        ASSERT_TRUE(ring.path);
        // Round the outside of the tile, which lies above the overlay: one point off its edge.
        const double out = 1 + c.width / 2;
        // For width 2, `out` is 1 + 2 / 2 = 2, giving (1998, 58, 704, 504) with radius 14. The
        // line is centred on the path, so half its width lies inwards and the 1 point of clearance
        // remains.
        EXPECT_EQ(*ring.path, Path::roundedRect(CGRect(tile.x - out, tile.y - out, tile.w + 2 * out, tile.h + 2 * out), 12 + out));
    }

    handles->setFocusRing(std::nullopt, 12);
    EXPECT_TRUE(handles->focusLayer()->hidden);
    EXPECT_FALSE(handles->focusLayer()->path);
    EXPECT_TRUE(handles->focusLayer()->animationKeys().empty());
}

TEST_F(HandlesWindowTest, APictureOfBarsDropTargetAndFocusRing) {
    handles->render(sideTiles(), Gaps{9, 18}, true, false);
    handles->setFocusRing(Rect{1938, 43, 553, 1019}, 12);
    handles->setDropTarget(Rect{2518, 561, 1304, 501});
    Bitmap shot = handles->render(1);
    ASSERT_TRUE(shot.writePNG(home / "handles.png"));
    // An extra copy for looking at, made only when the variable names a directory. Its result is
    // dropped, so a copy that fails does not fail the test.
    if (const char* keep = std::getenv("VORN_KEEP_PNG")) (void)shot.writePNG(std::string(keep) + "/handles.png");
    EXPECT_GT(shot.pixel(580, 300).alpha, 0) << "the bar";
    EXPECT_GT(shot.pixel(16, 300).alpha, 0) << "the focus ring, in the gap left of the tile";
    EXPECT_EQ(shot.pixel(19, 300).alpha, 0) << "nothing on the tile, which would cover it";
    // The target begins at 2518 - 1920 = 598 and its outline runs 1 point further in, at 599.
    EXPECT_GT(shot.pixel(599, 800).alpha, 0) << "the drop target";
    EXPECT_EQ(shot.pixel(300, 300).alpha, 0) << "nothing over the tiles";
}

}  // namespace
}  // namespace vorn::test
