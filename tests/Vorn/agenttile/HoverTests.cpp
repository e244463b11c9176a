/*
 * Checks a highlight that moves between hovered rectangles, and the view that drives it from mouse
 * moves. The glow tests call hover, press and clear directly, then read the layer's final values
 * and the animations stored on it by key. The tracking test sends mouse events to a lightbox and
 * watches the glow's key and the cursor. The log, theme and motion preference are shared by the
 * whole process, so the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "Platform/graphics/Animation.h"
#include "Platform/ui/Event.h"
#include "Platform/ui/Window.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/agenttile/Lightbox.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/Theme.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn {
namespace {

struct HoverFixture : test::UiTest {
    test::TempDir home{"vorn-hover"};
    test::ScopedEnv env{"HOME", home.path()};
    HoverFixture() {
        Log::resetForTesting();
        Theme::resetForTesting();
        MotionPreference::setReduceMotion(false);
    }
    ~HoverFixture() override {
        // One test turns reduced motion on, which would otherwise carry over into the next. The
        // destructor's body runs before the members are destroyed, so HOME still names the
        // temporary directory during these resets.
        MotionPreference::setReduceMotion(false);
        Log::resetForTesting();
        Theme::resetForTesting();
    }
    static std::shared_ptr<const BasicAnimation> basic(Layer& layer, const std::string& key) {
        // Gives null both when the key has no animation and when the animation is of another kind.
        return std::dynamic_pointer_cast<const BasicAnimation>(layer.animation(key));
    }
};

using HoverGlowTest = HoverFixture;

TEST_F(HoverGlowTest, FirstTargetAppearsInPlaceAndFadesIn) {
    HoverGlow glow;
    Layer& layer = *glow.layer();
    EXPECT_EQ(layer.opacity, 0);
    EXPECT_EQ(layer.zPosition, 90);
    EXPECT_EQ(layer.borderWidth, 1.5);
    glow.hover(CGRect(10, 10, 40, 20), 6, "a");
    EXPECT_EQ(layer.frame(), CGRect(8, 8, 44, 24));  // grown by 2 on every side
    // The radius grows by the same 2 as the frame: 6 becomes 8 here, and 10 becomes 12 in the next
    // test.
    EXPECT_EQ(layer.cornerRadius, 8);
    EXPECT_EQ(layer.opacity, 1);
    EXPECT_EQ(layer.animation("position"), nullptr);  // no slide from the old place
    auto fade = basic(layer, "opacity");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration, 0.18);
    // The fade carries no curve of its own, unlike the slide between targets.
    EXPECT_EQ(fade->timingFunction, std::nullopt);
}

TEST_F(HoverGlowTest, SlidesBetweenTargetsAndKeepsStillOnTheSameKey) {
    HoverGlow glow;
    Layer& layer = *glow.layer();
    glow.hover(CGRect(10, 10, 40, 20), 6, "a");
    // Drops the first fade, so the empty check below sees only what the second hover adds.
    layer.removeAllAnimations();
    // The rectangle is moved by 2 on purpose: the frame staying at 8 shows that the key decides,
    // not the rectangle.
    glow.hover(CGRect(12, 10, 40, 20), 6, "a");  // same item: nothing restarts
    EXPECT_TRUE(layer.animationKeys().empty());
    EXPECT_EQ(layer.frame(), CGRect(8, 8, 44, 24));
    glow.hover(CGRect(100, 10, 60, 20), 10, "b");
    auto slide = basic(layer, "position");
    ASSERT_TRUE(slide);
    EXPECT_DOUBLE_EQ(slide->duration, 0.2);
    EXPECT_EQ(slide->timingFunction, HoverGlow::ease());
    EXPECT_EQ(layer.cornerRadius, 12);
    EXPECT_EQ(glow.key(), "b");
}

TEST_F(HoverGlowTest, ClearAndPress) {
    HoverGlow glow;
    Layer& layer = *glow.layer();
    glow.clear();
    glow.press();
    EXPECT_TRUE(layer.animationKeys().empty());  // hidden: nothing happens
    glow.hover(CGRect(0, 0, 10, 10), 2, "a");
    layer.removeAllAnimations();
    glow.press();
    auto flash = basic(layer, "flash");
    ASSERT_TRUE(flash);
    EXPECT_DOUBLE_EQ(flash->duration, 0.35);
    EXPECT_EQ(flash->fromValue, AnimValue(Color::rgb(1, 1, 1, 0.32)));
    auto squeeze = std::dynamic_pointer_cast<const SpringAnimation>(layer.animation("squeeze"));
    ASSERT_TRUE(squeeze);
    EXPECT_EQ(squeeze->fromValue, AnimValue(0.93));
    // A spring runs for its own settling time; a shorter duration would cut it off before it comes
    // to rest.
    EXPECT_DOUBLE_EQ(squeeze->duration, squeeze->settlingDuration());
    glow.clear();
    EXPECT_EQ(layer.opacity, 0);
    EXPECT_EQ(glow.key(), std::nullopt);
    EXPECT_DOUBLE_EQ(basic(layer, "opacity")->duration, 0.2);
}

TEST_F(HoverGlowTest, ReduceMotionMovesAtOnceAndNeverSqueezes) {
    MotionPreference::setReduceMotion(true);
    HoverGlow glow;
    Layer& layer = *glow.layer();
    glow.hover(CGRect(0, 0, 10, 10), 2, "a");
    glow.hover(CGRect(50, 0, 10, 10), 2, "b");
    EXPECT_EQ(layer.animation("position"), nullptr);
    EXPECT_EQ(layer.animation("opacity"), nullptr);
    // 50 - 2 and 0 - 2 give the origin, 10 + 4 the size; the negative y is kept, not clamped.
    EXPECT_EQ(layer.frame(), CGRect(48, -2, 14, 14));
    glow.press();
    // The flash only changes colour, so it stays under reduced motion, while the squeeze is left
    // out.
    EXPECT_NE(layer.animation("flash"), nullptr);
    EXPECT_EQ(layer.animation("squeeze"), nullptr);
}

using HoverTrackingTest = HoverFixture;

TEST_F(HoverTrackingTest, OneAreaMovesTheGlowAndTheCursor) {
    auto box = View::make<Lightbox>(CGRect(0, 0, 300, 200));
    box->pillRect = CGRect(20, 20, 80, 24);
    // Not in a window yet: the area is still installed.
    box->trackHover(*box);
    box->trackHover(*box);
    auto other = std::make_shared<TrackingArea>(CGRect(0, 0, 5, 5), TrackingOption::mouseMoved, nullptr);
    box->addTrackingArea(other);
    // The third call comes after a foreign area was added, so the counts below show that repeated
    // calls leave one area of the box's own and do not touch the other.
    box->trackHover(*box);
    std::size_t own = 0;
    for (const auto& area : box->trackingAreas())
        if (area->owner() == box.get()) {
            ++own;
            EXPECT_EQ(area->options(), TrackingOption::mouseEnteredAndExited | TrackingOption::mouseMoved |
                                           TrackingOption::activeAlways | TrackingOption::inVisibleRect);
        }
    EXPECT_EQ(own, 1u);
    EXPECT_EQ(box->trackingAreas().size(), 2u);  // another owner's area stays

    Window window(CGRect(0, 0, 300, 200), WindowStyle::titled);
    window.setContentView(box);
    EXPECT_TRUE(window.acceptsMouseMovedEvents);
    EXPECT_EQ(box->glow.layer()->superlayer(), box->layer().get());

    const auto move = [&](CGPoint p) {
        Event e = Event::mouse(EventType::mouseMoved, CGPoint{});
        // Mouse events carry window coordinates, so the point is converted from the box's own.
        e.locationInWindow = box->convertToWindow(p);
        box->mouseMoved(e);
    };
    // Inside the pill, which spans 20 to 100 across and 20 to 44 down.
    move({30, 30});
    EXPECT_EQ(box->glow.key(), "preview");
    // Half the pill's height of 24 is 12, plus the 2 by which the glow grows.
    EXPECT_EQ(box->glow.layer()->cornerRadius, 14);
    EXPECT_EQ(Cursor::current(), Cursor::pointingHand());
    box->glow.layer()->removeAllAnimations();
    move({60, 35});
    EXPECT_TRUE(box->glow.layer()->animationKeys().empty());  // same item: the glow keeps still
    // Outside the pill, so the key is cleared and the arrow returns.
    move({200, 150});
    EXPECT_EQ(box->glow.key(), std::nullopt);
    EXPECT_EQ(Cursor::current(), Cursor::arrow());
}

}  // namespace
}  // namespace vorn
