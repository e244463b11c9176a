/*
 * Feeds synthetic input events to the application object and checks which view, monitor, tracking
 * area or menu reacts. The fixture puts one window with a recording box on a simulated desk; tests
 * send events at desk points and compare the shared log of the recording views with the expected
 * lines. Events of the application's own go through sendEvent, while observeForeignEvent stands
 * for input that belongs to other applications. The last test leaves events aside and covers the
 * cursor stack.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Cursor.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "tests/Platform/ui/UiFixture.h"

namespace vorn::test {
namespace {

// Common scene: a 400 by 300 window at the desk's origin, with a box covering x 100 to 200 and y
// 100 to 150. Desk point (110, 110) is therefore (10, 10) inside the box, which is how the
// expected coordinates below come about.
class EventTest : public UiTest {
protected:
    void SetUp() override {
        // The log is shared by all recording views and outlives a test, so it is emptied before
        // anything here can write to it.
        RecordingView::shared().clear();
        window = std::make_unique<Window>(appKitRectFromDesk(CGRect(0, 0, 400, 300), 1080), WindowStyle::titled);
        auto content = std::make_shared<RecordingView>();
        content->identifier = "content";
        window->setContentView(content);
        window->makeKeyAndOrderFront();
        box = std::make_shared<RecordingView>(CGRect(100, 100, 100, 50));
        box->identifier = "box";
        window->contentView()->addSubview(box);
    }
    std::vector<std::string>& log() { return RecordingView::shared(); }
    std::unique_ptr<Window> window;
    std::shared_ptr<RecordingView> box;
};

TEST_F(EventTest, DragsAndReleaseGoToTheViewThatTookTheMouseDown) {
    // The press lands in the box, and the two later points lie outside it. They still reach the
    // box, in its own coordinates: (300, 250) less the box's origin (100, 100) gives 200,150.
    app().sendEvent(at(EventType::leftMouseDown, 110, 110, 2));
    app().sendEvent(at(EventType::leftMouseDragged, 300, 250));
    app().sendEvent(at(EventType::leftMouseUp, 350, 280));
    std::vector<std::string> expected = {"down box 10,10 x2", "dragged box 200,150 x0", "up box 250,180 x1"};
    EXPECT_EQ(log(), expected);
}

TEST_F(EventTest, OtherButtonsCarryTheirNumber) {
    auto e = at(EventType::otherMouseDown, 120, 120);
    e.buttonNumber = 3;
    app().sendEvent(e);
    EXPECT_EQ(log(), (std::vector<std::string>{"other box 3"}));
}

TEST_F(EventTest, LocalMonitorsSeeChangeOrSwallowEventsBeforeTheWindows) {
    int seen = 0;
    uint64_t swallow = app().addLocalMonitor(eventMask(EventType::keyDown), [&](const Event&) -> std::optional<Event> {
        seen++;
        return std::nullopt;
    });
    // The box must take keys and be first responder; otherwise the empty log below would prove
    // nothing about the monitor, since no key would arrive anyway.
    box->takesKeys = true;
    window->makeFirstResponder(box.get());
    app().sendEvent(Event::key(12, "q"));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(log().empty());
    // The swallowing monitor has to go first, or the second key would be dropped again and seen
    // would reach 2.
    app().removeMonitor(swallow);
    app().addLocalMonitor(eventMask(EventType::keyDown), [](const Event& e) -> std::optional<Event> {
        Event changed = e;
        changed.characters = "Q";
        return changed;
    });
    // A mouse event does not match the key mask.
    app().addLocalMonitor(eventMask(EventType::leftMouseDown), [&](const Event& e) -> std::optional<Event> {
        seen += 10;
        return e;
    });
    app().sendEvent(Event::key(12, "q"));
    // Still 1: the removed monitor no longer counts, and the mouse monitor would have made it 11.
    // The box gets the monitor's "Q", not the "q" that was sent.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"key box 12 Q"}));
}

TEST_F(EventTest, GlobalMonitorsHearOnlyOtherApplicationsEventsOfTheirMask) {
    std::vector<EventType> heard;
    uint64_t token = app().addGlobalMonitor(eventMask(EventType::leftMouseDown) | eventMask(EventType::scrollWheel),
                                            [&](const Event& e) { heard.push_back(e.type); });
    // Of these five events two are heard: the first press and the scroll. The move is outside the
    // mask, the fourth event is the application's own, and the last comes after the monitor was
    // removed.
    app().observeForeignEvent(at(EventType::leftMouseDown, 900, 900));
    app().observeForeignEvent(at(EventType::mouseMoved, 900, 900));
    app().observeForeignEvent(Event::scroll(CGPoint{900, 900}, 3));
    app().sendEvent(at(EventType::leftMouseDown, 110, 110));  // own window: not for global monitors
    app().removeMonitor(token);
    app().observeForeignEvent(at(EventType::leftMouseDown, 900, 900));
    EXPECT_EQ(heard, (std::vector<EventType>{EventType::leftMouseDown, EventType::scrollWheel}));
}

TEST_F(EventTest, TrackingAreasReportEnterMoveAndExit) {
    // The rectangle is empty because inVisibleRect makes the area follow what is visible of the
    // box.
    box->addTrackingArea(std::make_shared<TrackingArea>(
        CGRect(), TrackingOption::mouseEnteredAndExited | TrackingOption::mouseMoved | TrackingOption::activeAlways |
                    TrackingOption::inVisibleRect,
        box.get()));
    app().sendEvent(at(EventType::mouseMoved, 50, 50));
    // This one move yields two log lines, entered and then moved; the next, still inside, yields
    // just moved.
    app().sendEvent(at(EventType::mouseMoved, 150, 120));
    app().sendEvent(at(EventType::mouseMoved, 160, 125));
    app().sendEvent(at(EventType::mouseMoved, 10, 10));
    std::vector<std::string> expected = {"entered box", "moved box", "moved box", "exited box"};
    EXPECT_EQ(log(), expected);
}

TEST_F(EventTest, HoverEndsWhenThePointerMovesToAnotherApplication) {
    box->addTrackingArea(std::make_shared<TrackingArea>(
        CGRect(0, 0, 100, 50), TrackingOption::mouseEnteredAndExited | TrackingOption::activeAlways, box.get()));
    app().sendEvent(at(EventType::mouseMoved, 150, 120));
    // No event of the application's own reports the pointer leaving here, so the exit has to come
    // from the foreign move.
    app().observeForeignEvent(at(EventType::mouseMoved, 1500, 900));
    EXPECT_EQ(log(), (std::vector<std::string>{"entered box", "exited box"}));
}

TEST_F(EventTest, InactiveAreasStayQuiet) {
    box->addTrackingArea(std::make_shared<TrackingArea>(
        CGRect(0, 0, 100, 50), TrackingOption::mouseEnteredAndExited | TrackingOption::activeInActiveApp, box.get()));
    // The pointer does enter the area below; the silence comes from activeInActiveApp while the
    // application is inactive.
    app().deactivate();
    app().sendEvent(at(EventType::mouseMoved, 150, 120));
    EXPECT_TRUE(log().empty());
}

TEST_F(EventTest, ScrollWheelClimbsTheResponderChainToAViewThatTakesIt) {
    struct Scroller : RecordingView {
        double total = 0;
        void scrollWheel(const Event& e) override { total += e.scrollingDeltaY; }
    };
    auto scroller = std::make_shared<Scroller>();
    scroller->setFrame(CGRect(0, 0, 400, 300));
    window->setContentView(scroller);
    auto leaf = std::make_shared<RecordingView>(CGRect(10, 10, 50, 50));
    scroller->addSubview(leaf);
    // The first scroll is over the leaf, which leaves it to its parent; the second hits the
    // scroller directly. The total is -4 + 1.5 = -2.5, so a lost or doubled event would show.
    app().sendEvent(Event::scroll(CGPoint{20, 20}, -4));
    app().sendEvent(Event::scroll(CGPoint{200, 200}, 1.5));
    EXPECT_DOUBLE_EQ(scroller->total, -2.5);
}

TEST_F(EventTest, RightClickShowsTheViewsContextMenuAtThePointer) {
    auto menu = Menu::make();
    menu->addItem("Close", [](MenuItem&) {});
    box->setMenu(menu);
    app().sendEvent(at(EventType::rightMouseDown, 130, 140));
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(Menu::tracked(), menu);
    ASSERT_TRUE(menu->popUpLocation());
    EXPECT_EQ(*menu->popUpLocation(), (CGPoint{130, 140}));
    EXPECT_TRUE(menu->chooseTitle("Close"));
    EXPECT_FALSE(menu->isOpen());
}

TEST_F(EventTest, CursorPushAndPopNest) {
    Cursor::pointingHand().push();
    Cursor::resizeLeftRight().push();
    EXPECT_EQ(Cursor::current(), Cursor::resizeLeftRight());
    Cursor::pop();
    EXPECT_EQ(Cursor::current(), Cursor::pointingHand());
    Cursor::pop();
    Cursor::pop();  // unbalanced: ignored
    EXPECT_EQ(Cursor::current(), Cursor::arrow());
    EXPECT_EQ(Cursor::stackDepth(), 0u);
}

}  // namespace
}  // namespace vorn::test
