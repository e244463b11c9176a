/*
 * Builds small view trees in a window on the in-memory server and checks hit testing, point
 * conversion, layer frames, layout passes and the first responder. Events enter through the
 * application at desk points and come out as lines in one log shared by the recording views, so
 * that log is cleared before an event is checked. Desk y runs down from the top of the screen,
 * window y runs up from the window's bottom, and a view's y follows its own flipped flag. The
 * content view must be in place before the tests add subviews to it.
 */
#include <gtest/gtest.h>

#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

class ViewTreeTest : public UiTest {
protected:
    // A 400 × 300 window whose top-left corner is at desk (100, 200), with a flipped content view.
    std::unique_ptr<Window> makeWindow() {
        // Desk y 200 with height 300 on a 1080 pt screen is AppKit y 1080 − 200 − 300 = 580.
        auto w = std::make_unique<Window>(appKitRectFromDesk(CGRect(100, 200, 400, 300), 1080), WindowStyle::titled);
        // The view starts with an empty frame and relies on the window to size it; without that,
        // points such as content (75, 75) would miss it.
        auto content = std::make_shared<RecordingView>(CGRect(), true);
        content->identifier = "content";
        w->setContentView(content);
        w->orderFront();
        return w;
    }
    // The log is a static that outlives a test, so leftovers would be counted in the next one.
    void SetUp() override { RecordingView::shared().clear(); }
};

// For the first case, content (65, 120) is panel x 65 − 50 = 15 and, counted up from the panel's
// bottom edge, y 140 − 120 = 20. The button spans panel y 10 to 30, so its flipped local point is
// (15 − 10, 30 − 20) = (5, 10).
TEST_F(ViewTreeTest, ClickReachesTheDeepestViewUnderThePointInFlippedAndUnflippedTrees) {
    auto w = makeWindow();
    auto panel = std::make_shared<RecordingView>(CGRect(50, 40, 200, 100), false);  // unflipped, y up
    panel->identifier = "panel";
    auto button = std::make_shared<RecordingView>(CGRect(10, 10, 40, 20), true);   // bottom left of panel
    button->identifier = "button";
    w->contentView()->addSubview(panel);
    panel->addSubview(button);

    struct Case { double x, y; std::string expect; };
    // Desk points: window origin (100, 200); panel spans content y 40…140; button sits 10 pt above the
    // panel's bottom edge: content y 110…130, x 60…100.
    std::vector<Case> cases = {
        {165, 320, "down button 5,10 x1"},    // content (65, 120): button local (5, 10) from its top
        {155, 250, "down panel 5,90 x1"},     // content (55, 50): panel local y up = 140 − 50 = 90
        {110, 210, "down content 10,10 x1"},  // outside the panel
    };
    for (const auto& c : cases) {
        RecordingView::shared().clear();
        app().sendEvent(at(EventType::leftMouseDown, c.x, c.y));
        // One entry also shows that the click is not passed on to the views that contain the one
        // hit.
        ASSERT_EQ(RecordingView::shared().size(), 1u) << c.expect;
        EXPECT_EQ(RecordingView::shared()[0], c.expect);
    }
}

TEST_F(ViewTreeTest, HiddenViewsAreSkippedAndLaterSiblingsWin) {
    auto w = makeWindow();
    auto a = std::make_shared<RecordingView>(CGRect(0, 0, 100, 100));
    a->identifier = "a";
    auto b = std::make_shared<RecordingView>(CGRect(50, 50, 100, 100));
    b->identifier = "b";
    w->contentView()->addSubview(a);
    w->contentView()->addSubview(b);
    // The point lies in both siblings, since a covers 0 to 100 and b covers 50 to 150 on both
    // axes; b wins because it was added later.
    EXPECT_EQ(w->hitTest(CGPoint{75, 300 - 75}), b.get());  // window base coordinates: y up
    b->setHidden(true);
    EXPECT_EQ(w->hitTest(CGPoint{75, 300 - 75}), a.get());
    a->setHidden(true);
    EXPECT_EQ(w->hitTest(CGPoint{75, 300 - 75}), w->contentView().get());
    // x 500 is past the 400 pt width, so not even the content view answers.
    EXPECT_EQ(w->hitTest(CGPoint{500, 10}), nullptr);
}

TEST_F(ViewTreeTest, PointConversionRoundTripsAcrossFlipsAndBoundsOrigins) {
    auto w = makeWindow();
    auto outer = std::make_shared<RecordingView>(CGRect(20, 30, 200, 150), false);
    auto inner = std::make_shared<RecordingView>(CGRect(10, 20, 50, 40), true);
    w->contentView()->addSubview(outer);
    outer->addSubview(inner);
    // The bounds origin shifts the coordinates outer gives its subviews. The frame of inner is
    // already stated in those coordinates, so the origin must not be added again when converting
    // to outer: (10, 60), not (15, 67).
    outer->setBoundsOrigin(CGPoint{5, 7});
    CGPoint p{3, 4};
    CGPoint inWindow = inner->convertToWindow(p);
    CGPoint back = inner->convertFromWindow(inWindow);
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.y, 4, 1e-9);
    // inner's top-left in outer (y up, bounds origin (5, 7)): x 10, y 20 + 40 = 60.
    CGPoint inOuter = inner->convertPointTo(CGPoint{0, 0}, outer.get());
    EXPECT_NEAR(inOuter.x, 10, 1e-9);
    EXPECT_NEAR(inOuter.y, 60, 1e-9);
}

TEST_F(ViewTreeTest, LayerTreeFollowsTheViewTreeInTopDownCoordinates) {
    auto w = makeWindow();
    auto unflipped = std::make_shared<RecordingView>(CGRect(0, 0, 400, 300), false);
    w->contentView()->addSubview(unflipped);
    auto child = std::make_shared<RecordingView>(CGRect(10, 20, 30, 40), true);
    unflipped->addSubview(child);
    // y up: 20 from the bottom of a 300 pt view is 240 from its top.
    EXPECT_EQ(child->layer()->frame(), CGRect(10, 240, 30, 40));
    EXPECT_EQ(child->layer()->superlayer(), unflipped->layer().get());
    // The child's own frame stays as it is, but its distance from the top changes with the
    // parent's height: 200 − 20 − 40 = 140. Resizing an unflipped view therefore has to place its
    // children's layers again.
    unflipped->setFrameSize(CGSize{400, 200});
    EXPECT_EQ(child->layer()->frame(), CGRect(10, 140, 30, 40));
    child->setHidden(true);
    child->setAlphaValue(0.5);
    EXPECT_TRUE(child->layer()->hidden);
    EXPECT_DOUBLE_EQ(child->layer()->opacity, 0.5);
    // The local shared pointer keeps the child alive, so its cleared links can still be read.
    child->removeFromSuperview();
    EXPECT_EQ(child->layer()->superlayer(), nullptr);
    EXPECT_EQ(child->window(), nullptr);
}

// A new view needs one layout pass, a second call finds nothing to do, and a changed size asks for
// a pass again.
TEST_F(ViewTreeTest, LayoutRunsTopDownOnlyWhereNeeded) {
    struct Counting : View {
        int runs = 0;
        void layout() override { runs++; }
    };
    auto w = makeWindow();
    auto a = std::make_shared<Counting>();
    w->contentView()->addSubview(a);
    w->layoutIfNeeded();
    EXPECT_EQ(a->runs, 1);
    w->layoutIfNeeded();
    EXPECT_EQ(a->runs, 1);
    a->setFrameSize(CGSize{10, 10});
    w->layoutIfNeeded();
    EXPECT_EQ(a->runs, 2);
}

TEST_F(ViewTreeTest, FirstResponderTakesKeysAndLosesThemWhenRemoved) {
    auto w = makeWindow();
    w->makeKeyWindow();
    auto field = std::make_shared<RecordingView>(CGRect(0, 0, 100, 20));
    field->identifier = "field";
    // Recording views refuse first responder status by default, so this must be set before the
    // click.
    field->takesKeys = true;
    w->contentView()->addSubview(field);
    // A click makes a view that takes keys the first responder.
    app().sendEvent(at(EventType::leftMouseDown, 110, 205));
    // Desk (110, 205) is content (10, 5), inside the 100 × 20 field.
    EXPECT_EQ(w->firstResponder(), field.get());
    // The click itself was logged as a "down" entry and would otherwise be counted with the key.
    RecordingView::shared().clear();
    app().sendEvent(Event::key(0, "a"));
    ASSERT_EQ(RecordingView::shared().size(), 1u);
    EXPECT_EQ(RecordingView::shared()[0], "key field 0 a");
    field->removeFromSuperview();
    // The window takes over as first responder, so no pointer to the removed view is left behind.
    EXPECT_EQ(w->firstResponder(), w.get());
}

}  // namespace
}  // namespace vorn::test
