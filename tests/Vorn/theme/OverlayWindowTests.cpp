/*
 * Checks the overlay that draws over one display in coordinates of the whole desk, and the three
 * kinds of animation it puts on its layers: path morphs, the alert pulse and the power-up flicker.
 * Each kind sits under its own key, so one can be replaced or removed while the others run on. The
 * tests add shapes to the canvas layer, start an effect, move the manual clock and read the
 * presentation layer, since media time follows that clock. The display stands to the right of
 * another one, so a mistake in the desk offset shows at once.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/OverlayWindow.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

struct OverlayWindowTest : EffectsHome {
    // The second of two 1920 × 1080 displays, side by side.
    NSScreen screen = screenOf(2, CGRect(1920, 0, 1920, 1080), CGRect(1920, 0, 1920, 1055), 1, "Right");
    // The desk origin of the display is passed in separately from the screen, and is what the
    // canvas subtracts from desk positions.
    std::unique_ptr<OverlayWindow> overlay = std::make_unique<OverlayWindow>(screen, CGPoint{1920, 0}, WindowLevel::normal);

    // Gives the layer only a path, no frame, so the path alone says where the shape is on the
    // desk.
    std::shared_ptr<ShapeLayer> shape(const CGRect& deskRect) {
        auto l = ShapeLayer::make();
        l->path = Path::rect(deskRect);
        l->fillColor = Color::rgb(1, 0, 0);
        overlay->canvas()->layer()->addSublayer(l);
        return l;
    }
    // Reads what is on show at the current media time; the layer's own opacity does not follow a
    // running animation.
    double shownOpacity(const Layer& l) const { return l.presentation(currentMediaTime())->opacity; }
};

TEST_F(OverlayWindowTest, IsAClickThroughPanelOnEverySpaceDrawingInDeskCoordinates) {
    EXPECT_EQ(overlay->styleMask(), WindowStyle::nonactivatingPanel);
    EXPECT_TRUE(overlay->ignoresMouseEvents());
    EXPECT_FALSE(overlay->isOpaque);
    EXPECT_FALSE(overlay->hasShadow);
    EXPECT_FALSE(overlay->isReleasedWhenClosed);
    EXPECT_TRUE(overlay->becomesKeyOnlyIfNeeded);
    EXPECT_EQ(overlay->collectionBehavior, 0x51u);
    EXPECT_EQ(overlay->frame(), screen.frame);
    EXPECT_EQ(overlay->canvas()->frame(), CGRect(0, 0, 1920, 1080));
    EXPECT_EQ(overlay->className(), "OverlayWindow");

    // The square covers x 580 to 620 and y 100 to 140 of the display (2500 - 1920 = 580). The
    // pixels read at 575 and 625 lie 5 points outside its left and right edges.
    shape(CGRect(2500, 100, 40, 40));
    Bitmap shot = overlay->render(1);
    EXPECT_EQ(shot.pixel(600, 120), Color::rgb(1, 0, 0)) << "desk x 2500 lands 580 points into the display";
    EXPECT_EQ(shot.pixel(575, 120).alpha, 0);
    EXPECT_EQ(shot.pixel(625, 120).alpha, 0);
}

TEST_F(OverlayWindowTest, PathMorphsStartFromWhatShowsAndASetWithoutAnimationCancelsThem) {
    auto l = ShapeLayer::make();
    overlay->canvas()->layer()->addSublayer(l);
    const Path a = Path::rect(CGRect(0, 0, 100, 100));
    const Path b = Path::rect(CGRect(0, 0, 200, 100));
    const Path c = Path::rect(CGRect(0, 0, 300, 100));

    overlay->setPath(*l, a, true);
    auto first = std::dynamic_pointer_cast<const BasicAnimation>(l->animation("path"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->fromValue.has_value()) << "a layer that never had a path morphs from nothing";
    EXPECT_EQ(first->duration, 0.38);
    EXPECT_EQ(l->path, a);

    // One second outlasts the 0.38 s morph, so the next one starts from a at rest. The 0.1 s after
    // it stops inside the second morph, where the shape is neither a nor b.
    loop.advance(1);
    overlay->setPath(*l, b, true);
    loop.advance(0.1);
    auto midway = std::dynamic_pointer_cast<ShapeLayer>(l->presentation(currentMediaTime()))->path;
    overlay->animatePath(*l, c);
    auto second = std::dynamic_pointer_cast<const BasicAnimation>(l->animation("path"));
    ASSERT_TRUE(second && second->fromValue);
    EXPECT_EQ(std::get<Path>(*second->fromValue), *midway) << "a new morph starts where the running one stands";
    EXPECT_NE(*midway, a);
    EXPECT_NE(*midway, b);

    // The running morph has to go as well, or it would keep covering the path just set.
    overlay->setPath(*l, a, false);
    EXPECT_FALSE(l->animation("path"));
    EXPECT_EQ(std::dynamic_pointer_cast<ShapeLayer>(l->presentation(currentMediaTime()))->path, a);
}

TEST_F(OverlayWindowTest, TheAlertPulseComesAndGoesWithoutTouchingOtherAnimations) {
    auto a = shape(CGRect(2000, 0, 10, 10));
    auto b = shape(CGRect(2100, 0, 10, 10));
    overlay->pulseLayers = {a, b};
    // The morph and the flicker are here to be left alone: both must still be on the layer after
    // the pulse is taken off.
    overlay->setPath(*a, Path::rect(CGRect(2000, 0, 20, 20)), true);
    overlay->powerUp(CGPoint{1920, 0}, currentMediaTime());
    overlay->setAlertPulse(true, currentMediaTime() + 0.05);
    for (auto& l : {a, b}) {
        auto pulse = l->animation("alert");
        ASSERT_TRUE(pulse);
        EXPECT_TRUE(std::isinf(pulse->repeatCount));
        EXPECT_TRUE(pulse->autoreverses);
    }
    overlay->setAlertPulse(false, 0);
    EXPECT_FALSE(a->animation("alert"));
    EXPECT_FALSE(b->animation("alert"));
    EXPECT_TRUE(a->animation("path"));
    EXPECT_TRUE(a->animation("powerUp"));
}

TEST_F(OverlayWindowTest, ThePowerUpLightsLayersInOrderOfDistance) {
    // Distance is measured to a shape's centre. From the origin (1920, 0) the far centre lies at
    // (1905, 1075) and the plain one at (952.5, 537.5), exactly half as far.
    auto near = shape(CGRect(1920, 0, 10, 10));
    auto far = shape(CGRect(3820, 1070, 10, 10));
    auto plain = ShapeLayer::make();  // no path: its frame's centre counts
    plain->setFrame(CGRect(2867.5, 532.5, 10, 10));  // half way to the far one
    overlay->canvas()->layer()->addSublayer(plain);
    auto ground = Layer::make();
    ground->name = "ground";
    overlay->canvas()->layer()->addSublayer(ground);

    // The start lies slightly ahead, so the first checks fall before even the nearest layer's
    // turn.
    double start = currentMediaTime() + 0.05;
    overlay->powerUp(CGPoint{1920, 0}, start);
    EXPECT_FALSE(ground->animation("powerUp"));
    EXPECT_EQ(overlay->powerUpLayers().size(), 3u);

    // Before its turn every layer is held dark.
    EXPECT_EQ(shownOpacity(*near), 0);
    EXPECT_EQ(shownOpacity(*far), 0);
    struct Beat {
        double at;  // seconds after start
        double near, plain, far;
    };
    // A flicker lasts 0.36 s: full at 35 % of it, down to 0.4 at 55 %, full again at the end. The
    // far layer begins after 30 steps of 0.06 s, at 1.8 s, and so ends at 2.16 s.
    const double r = 0.36;
    const double mid = 0.06 * 15;  // the middle layer is half as far: 15 steps
    const std::vector<Beat> beats = {
        {r * 0.35, 1, 0, 0},
        {r * 0.55, 0.4, 0, 0},
        {r + 0.01, 1, 0, 0},
        {mid + r * 0.35, 1, 1, 0},
        {mid + r * 0.55, 1, 0.4, 0},
        {1.8 - 0.01, 1, 1, 0},
        {1.8 + r * 0.35, 1, 1, 1},
        {1.8 + r * 0.55, 1, 1, 0.4},
        {2.16 + 0.01, 1, 1, 1},
    };
    // The beats are in ascending order because one wave is followed from start to finish with the
    // clock moving forward.
    for (const auto& b : beats) {
        SCOPED_TRACE(b.at);
        clock->set(start + b.at);
        EXPECT_NEAR(shownOpacity(*near), b.near, 1e-6);
        EXPECT_NEAR(shownOpacity(*plain), b.plain, 1e-6);
        EXPECT_NEAR(shownOpacity(*far), b.far, 1e-6);
    }
    EXPECT_FALSE(far->animation("powerUp")) << "the flicker is removed when done";
}

TEST_F(OverlayWindowTest, NoWaveUnderReduceMotionOrWithoutLayers) {
    overlay->powerUp(CGPoint{1920, 0}, currentMediaTime());  // nothing to light
    auto l = shape(CGRect(3000, 500, 10, 10));
    // With motion reduced the layer must get no animation, and must not be left in the dark state
    // that comes before a layer's turn either.
    MotionPreference::setReduceMotion(true);
    overlay->powerUp(CGPoint{1920, 0}, currentMediaTime());
    EXPECT_TRUE(l->animationKeys().empty());
    EXPECT_EQ(shownOpacity(*l), 1);
}

}  // namespace
}  // namespace vorn::test
