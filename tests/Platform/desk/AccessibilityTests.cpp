/*
 * Drives the simulated desk through accessibility calls and checks the values, error codes and
 * side effects that come back. A typical test launches an application on the fixture's desk, opens
 * windows for it, reaches them as elements through windowElement, and compares what the calls
 * report with what the desk itself holds. Time comes from the fixture's manual clock, so the tests
 * of slow and hung applications send their message from a second thread and move the clock from
 * the first. Switches such as trust and the private window call belong to the desk, which the
 * fixture builds anew for each test, so one test's settings do not reach the next.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/DeskFixture.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using test::DeskFixture;

// Finds a window the way a client must: it reads the application's AXWindows list and asks the
// private call for the number behind each element until one matches. The result is null when the
// list holds no such window or the private call is switched off, so callers that depend on the
// element should check it.
AXUIElementRef windowElement(pid_t pid, uint32_t number) {
    CFValue windows;
    EXPECT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXWindows", &windows), kAXErrorSuccess);
    if (auto list = windows.array())
        for (auto& v : *list) {
            uint32_t n = 0;
            // The lookup gives null while the desk has the private call switched off, hence the
            // test of get before it is called.
            auto get = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol);
            if (v.element() && get && get(*v.element(), &n) == kAXErrorSuccess && n == number) return *v.element();
        }
    return nullptr;
}

// Position and size are separate attributes, each wrapped in a typed value, so a frame takes two
// reads and two unwrappings. A failing step marks the test as failed but does not stop it.
CGRect frameOf(const AXUIElementRef& w) {
    CFValue pos, size;
    CGRect r;
    EXPECT_EQ(AXUIElementCopyAttributeValue(w, "AXPosition", &pos), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementCopyAttributeValue(w, "AXSize", &size), kAXErrorSuccess);
    EXPECT_TRUE(AXValueGetValue(pos, AXValueType::CGPoint, &r.origin));
    EXPECT_TRUE(AXValueGetValue(size, AXValueType::CGSize, &r.size));
    return r;
}

// Writes the size first and then the position, and sends the second even if the first failed.
// Success is zero, so the size's error is returned if there is one, otherwise the position's.
AXError setFrame(const AXUIElementRef& w, CGRect r) {
    AXError a = AXUIElementSetAttributeValue(w, "AXSize", AXValueCreate(r.size));
    AXError b = AXUIElementSetAttributeValue(w, "AXPosition", AXValueCreate(r.origin));
    return a ? a : b;
}

class Accessibility : public DeskFixture {};

TEST_F(Accessibility, WindowAttributesReadWithTheirTypes) {
    pid_t pid = launchApp("Safari");
    uint32_t n = openWindow(pid, CGRect(100, 80, 800, 600), "Apple");
    auto w = windowElement(pid, n);
    ASSERT_TRUE(w);
    EXPECT_EQ(frameOf(w), CGRect(100, 80, 800, 600));

    CFValue v;
    ASSERT_EQ(AXUIElementCopyAttributeValue(w, "AXTitle", &v), kAXErrorSuccess);
    EXPECT_EQ(*v.string(), "Apple");
    ASSERT_EQ(AXUIElementCopyAttributeValue(w, "AXSubrole", &v), kAXErrorSuccess);
    EXPECT_EQ(*v.string(), "AXStandardWindow");
    ASSERT_EQ(AXUIElementCopyAttributeValue(w, "AXMinimized", &v), kAXErrorSuccess);
    // The type is checked before the value is read as a boolean, as a client holding an untyped
    // value has to do.
    EXPECT_EQ(CFGetTypeID(v), CFBooleanGetTypeID());
    EXPECT_FALSE(CFBooleanGetValue(v));
    ASSERT_EQ(AXUIElementCopyAttributeValue(w, "AXCloseButton", &v), kAXErrorSuccess);
    EXPECT_EQ(CFGetTypeID(v), AXUIElementGetTypeID());
    // A size value is not a point.
    ASSERT_EQ(AXUIElementCopyAttributeValue(w, "AXSize", &v), kAXErrorSuccess);
    CGPoint p;
    EXPECT_FALSE(AXValueGetValue(v, AXValueType::CGPoint, &p));
    EXPECT_EQ(AXUIElementCopyAttributeValue(w, "AXNoSuchThing", &v), kAXErrorAttributeUnsupported);

    // The focused window of the application is the new one, and identity holds across elements.
    ASSERT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXFocusedWindow", &v), kAXErrorSuccess);
    // The two elements come from different reads, one from AXFocusedWindow and one from the
    // AXWindows list, so they are compared with CFEqual and not by pointer.
    EXPECT_TRUE(CFEqual(v, CFValue(w)));
    pid_t owner = 0;
    EXPECT_EQ(AXUIElementGetPid(w, &owner), kAXErrorSuccess);
    EXPECT_EQ(owner, pid);
}

// An attribute that windows do have, but this one lacks, answers kAXErrorNoValue. That differs
// from kAXErrorAttributeUnsupported, which a made-up attribute name gets, and clients can tell the
// two apart.
TEST_F(Accessibility, WindowWithoutButtonsOrSubroleAnswersNoValue) {
    pid_t pid = launchApp("Panel");
    DeskWindow w;
    w.pid = pid;
    w.bounds = CGRect(10, 40, 300, 200);
    w.buttons = 0;
    w.subrole = "";
    // Goes to the desk directly because the fixture's openWindow fills in only the owner, frame
    // and title. The result is an optional, dereferenced here on the understanding that the window
    // opens.
    uint32_t n = *desk->openWindow(w);
    auto el = windowElement(pid, n);
    CFValue v;
    for (const char* button : {"AXCloseButton", "AXMinimizeButton", "AXZoomButton", "AXFullScreenButton"})
        EXPECT_EQ(AXUIElementCopyAttributeValue(el, button, &v), kAXErrorNoValue) << button;
    EXPECT_EQ(AXUIElementCopyAttributeValue(el, "AXSubrole", &v), kAXErrorNoValue);
}

// A size write succeeds even when the application does not take the size as asked, so a caller
// learns the real size only by reading it back. With a minimum of 600 × 450, asking for 500 × 400
// succeeds and reads back as 600 × 450. A fixed-size window also answers success but stays at 800
// × 600, and it alone reports AXSize as not settable.
TEST_F(Accessibility, SizeWritesAreClampedAsTheApplicationWould) {
    struct Case {
        const char* name;
        std::optional<CGSize> minSize, maxSize;
        bool fixed;
        CGSize asked, expected;
        bool settable;
    } cases[] = {
        {"free", {}, {}, false, {500, 400}, {500, 400}, true},
        {"minimum", CGSize{600, 450}, {}, false, {500, 400}, {600, 450}, true},
        {"maximum", {}, CGSize{700, 500}, false, {900, 800}, {700, 500}, true},
        {"fixed size keeps its old one", {}, {}, true, {500, 400}, {800, 600}, false},
    };
    pid_t pid = launchApp("Editor");
    for (auto& c : cases) {
        DeskWindow w;
        w.pid = pid;
        w.bounds = CGRect(100, 100, 800, 600);
        w.minSize = c.minSize;
        w.maxSize = c.maxSize;
        w.fixedSize = c.fixed;
        uint32_t n = *desk->openWindow(w);
        auto el = windowElement(pid, n);
        EXPECT_EQ(AXUIElementSetAttributeValue(el, "AXSize", AXValueCreate(c.asked)), kAXErrorSuccess) << c.name;
        EXPECT_EQ(frameOf(el).size, c.expected) << c.name;
        // Starts as the opposite of the expected answer, so a call that returned success without
        // filling it in would fail the comparison below.
        bool settable = !c.settable;
        EXPECT_EQ(AXUIElementIsAttributeSettable(el, "AXSize", &settable), kAXErrorSuccess);
        EXPECT_EQ(settable, c.settable) << c.name;
    }
}

TEST_F(Accessibility, PositionStaysBelowTheMenuBarButMayParkAtTheCorner) {
    pid_t pid = launchApp("Notes");
    uint32_t n = openWindow(pid, CGRect(100, 100, 400, 300));
    auto el = windowElement(pid, n);
    // The size is unchanged, so only the position is at stake: y = 0 is pushed down to 25, below
    // the menu bar, while x = 50 is kept.
    EXPECT_EQ(setFrame(el, CGRect(50, 0, 400, 300)), kAXErrorSuccess);
    EXPECT_EQ(frameOf(el).origin, (CGPoint{50, 25}));
    CGRect visible = desk->visibleFrame(desk->displays().front());
    // With its origin one point short of the visible frame's far corner, a 400 × 300 window shows
    // a single point there. The desk must accept this exactly, without pulling the window back
    // into view.
    EXPECT_EQ(AXUIElementSetAttributeValue(el, "AXPosition", AXValueCreate(CGPoint{visible.maxX() - 1, visible.maxY() - 1})),
              kAXErrorSuccess);
    EXPECT_EQ(frameOf(el).origin, (CGPoint{visible.maxX() - 1, visible.maxY() - 1}));
}

TEST_F(Accessibility, FailuresCarryTheRealErrorCodes) {
    pid_t pid = launchApp("Mail");
    uint32_t n = openWindow(pid, CGRect(100, 100, 400, 300));
    auto el = windowElement(pid, n);
    CFValue v;
    // Three refusals on live targets: a string where a point belongs, a write to the title, which
    // can be read but not set here, and a window's action sent to an application element.
    EXPECT_EQ(AXUIElementSetAttributeValue(el, "AXPosition", CFValue("not a point")), kAXErrorIllegalArgument);
    EXPECT_EQ(AXUIElementSetAttributeValue(el, "AXTitle", CFValue("x")), kAXErrorAttributeUnsupported);
    EXPECT_EQ(AXUIElementPerformAction(AXUIElementCreateApplication(pid), "AXRaise"), kAXErrorActionUnsupported);

    ASSERT_TRUE(desk->closeWindow(n));
    // The element outlives its window, and both writes and reads through it now report it as
    // invalid. setFrame returns the error of its size write here.
    EXPECT_EQ(setFrame(el, CGRect(0, 30, 10, 10)), kAXErrorInvalidUIElement);
    EXPECT_EQ(AXUIElementCopyAttributeValue(el, "AXTitle", &v), kAXErrorInvalidUIElement);

    // Once the whole process is gone the error is kAXErrorCannotComplete, not the invalid element
    // a closed window gives.
    ASSERT_TRUE(desk->terminate(pid));
    EXPECT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXWindows", &v), kAXErrorCannotComplete);

    // A fresh, running application is used so that the error can only come from the missing trust
    // and not from the process that just ended.
    pid_t other = launchApp("Music");
    desk->setTrusted(false);
    EXPECT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(other), "AXWindows", &v), kAXErrorAPIDisabled);
}

TEST_F(Accessibility, HungApplicationRunsIntoTheElementTimeOut) {
    pid_t pid = launchApp("Stuck");
    auto app = AXUIElementCreateApplication(pid);
    ASSERT_EQ(AXUIElementSetMessagingTimeout(app, 0.25f), kAXErrorSuccess);
    desk->setBehaviour(pid, 0, true);
    double start = clock->now();
    // The call must block on another thread: made on the loop's own thread it would move the
    // manual clock itself instead of waiting for this test to do so.
    auto answer = std::async(std::launch::async, [&] {
        CFValue v;
        return AXUIElementCopyAttributeValue(app, "AXWindows", &v);
    });
    // The clock may move only once the message is waiting. Advanced earlier, the time would pass
    // before the call began and its time-out would then count from a later start.
    ASSERT_TRUE(test::eventually([&] { return desk->waitingMessages() == 1; }));
    // At 0.2 s the 0.25 s time-out has not run out, so the future is still pending; the further
    // 0.05 s reaches it. The 20 ms wait in between is real time and does not move the manual
    // clock.
    clock->advance(0.2);
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock->advance(0.05);
    EXPECT_EQ(answer.get(), kAXErrorCannotComplete);
    EXPECT_GE(clock->now() - start, 0.25);
}

TEST_F(Accessibility, SlowApplicationAnswersAfterItsLatency) {
    pid_t pid = launchApp("Slow");
    uint32_t n = openWindow(pid, CGRect(100, 100, 400, 300));
    // A latency of 0.1 s is below the 0.25 s time-out set next, so the same kind of waiting
    // message ends in an answer and not in an error.
    desk->setBehaviour(pid, 0.1, false);
    auto app = AXUIElementCreateApplication(pid);
    AXUIElementSetMessagingTimeout(app, 0.25f);
    auto answer = std::async(std::launch::async, [&] {
        CFValue v;
        AXError err = AXUIElementCopyAttributeValue(app, "AXFocusedWindow", &v);
        // The value is handed back along with the error because v lives only inside the lambda.
        return std::make_pair(err, v);
    });
    ASSERT_TRUE(test::eventually([&] { return desk->waitingMessages() == 1; }));
    clock->advance(0.1);
    auto [err, v] = answer.get();
    EXPECT_EQ(err, kAXErrorSuccess);
    uint32_t got = 0;
    lookupPrivateAXFunction(kAXUIElementGetWindowSymbol)(*v.element(), &got);
    EXPECT_EQ(got, n);
}

TEST_F(Accessibility, PrivateWindowCallCanBeSwitchedOff) {
    pid_t pid = launchApp("Finder");
    uint32_t n = openWindow(pid, CGRect(100, 100, 400, 300));
    auto get = lookupPrivateAXFunction(kAXUIElementGetWindowSymbol);
    ASSERT_NE(get, nullptr);
    uint32_t got = 0;
    // An element can be built straight from a process and a window number, without going through
    // AXWindows. The call yields a number only for a window element; an application element is an
    // illegal argument.
    EXPECT_EQ(get(std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, n), &got), kAXErrorSuccess);
    EXPECT_EQ(got, n);
    EXPECT_EQ(get(AXUIElementCreateApplication(pid), &got), kAXErrorIllegalArgument);
    EXPECT_EQ(lookupPrivateAXFunction("_AXSomethingElse"), nullptr);
    // Switching the call off makes the lookup itself return null, the same answer an unknown
    // symbol gets, so clients have to test the pointer.
    desk->setPrivateWindowCall(false);
    EXPECT_EQ(lookupPrivateAXFunction(kAXUIElementGetWindowSymbol), nullptr);
}

// The check that shows the prompt still answers false, even if the desk grants trust because of
// it; only a later check sees the grant. The count shows that the plain check does not prompt, and
// that asking with the prompt option once trusted shows nothing further: it stays at 2.
TEST_F(Accessibility, TrustPromptGrantsOnALaterCheckWhenTheDeskSaysSo) {
    desk->setTrusted(false);
    desk->setGrantOnPrompt(false);
    EXPECT_FALSE(AXIsProcessTrustedWithOptions(true));
    EXPECT_FALSE(AXIsProcessTrusted());
    EXPECT_EQ(desk->promptCount(), 1);
    desk->setGrantOnPrompt(true);
    EXPECT_FALSE(AXIsProcessTrustedWithOptions(true));
    EXPECT_TRUE(AXIsProcessTrusted());
    EXPECT_EQ(desk->promptCount(), 2);
    EXPECT_TRUE(AXIsProcessTrustedWithOptions(true));
    EXPECT_EQ(desk->promptCount(), 2);
}

TEST_F(Accessibility, ActionsRaisePressAndFocus) {
    pid_t pid = launchApp("Terminal");
    uint32_t back = openWindow(pid, CGRect(100, 100, 400, 300), "back");
    uint32_t front = openWindow(pid, CGRect(150, 150, 400, 300), "front");
    auto backEl = windowElement(pid, back);
    EXPECT_EQ(AXUIElementPerformAction(backEl, "AXRaise"), kAXErrorSuccess);
    // The desk lists its windows front to back, so the raised window moves ahead of the one opened
    // after it.
    EXPECT_EQ(desk->windows().front().number, back);

    CFValue v;
    // Focus is set on the application element with the window as the value, not on the window
    // itself.
    ASSERT_EQ(AXUIElementSetAttributeValue(AXUIElementCreateApplication(pid), "AXFocusedWindow", CFValue(backEl)),
              kAXErrorSuccess);
    ASSERT_EQ(AXUIElementCopyAttributeValue(AXUIElementCreateApplication(pid), "AXFocusedWindow", &v), kAXErrorSuccess);
    EXPECT_TRUE(CFEqual(v, CFValue(backEl)));

    // Buttons are elements of their own: read one from the window, then press it. Minimising keeps
    // the window on the desk with its flag set, while closing removes it, so the later lookup of
    // back finds nothing.
    ASSERT_EQ(AXUIElementCopyAttributeValue(windowElement(pid, front), "AXMinimizeButton", &v), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementPerformAction(*v.element(), "AXPress"), kAXErrorSuccess);
    EXPECT_TRUE(desk->window(front)->minimized);
    ASSERT_EQ(AXUIElementCopyAttributeValue(backEl, "AXCloseButton", &v), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementPerformAction(*v.element(), "AXPress"), kAXErrorSuccess);
    EXPECT_FALSE(desk->window(back));

    ASSERT_EQ(AXUIElementSetAttributeValue(AXUIElementCreateApplication(pid), "AXEnhancedUserInterface", CFValue(false)),
              kAXErrorSuccess);
}

TEST_F(Accessibility, ElementAtPositionFindsTheFrontWindow) {
    pid_t a = launchApp("A");
    pid_t b = launchApp("B");
    uint32_t wa = openWindow(a, CGRect(100, 100, 400, 300));
    uint32_t wb = openWindow(b, CGRect(300, 200, 400, 300));
    AXUIElementRef hit;
    // The point (350, 250) lies in both windows: the first spans x 100 to 500 and y 100 to 400,
    // the second x 300 to 700 and y 200 to 500. Asked system-wide, the later and therefore front
    // window wins; asked of application a, its own window is found although the other covers it.
    ASSERT_EQ(AXUIElementCopyElementAtPosition(AXUIElementCreateSystemWide(), 350, 250, &hit), kAXErrorSuccess);
    EXPECT_EQ(hit->window, wb);
    ASSERT_EQ(AXUIElementCopyElementAtPosition(AXUIElementCreateApplication(a), 350, 250, &hit), kAXErrorSuccess);
    EXPECT_EQ(hit->window, wa);
    // This point is on the display but outside both windows, which gives no value and not a hit.
    EXPECT_EQ(AXUIElementCopyElementAtPosition(AXUIElementCreateSystemWide(), 1300, 800, &hit), kAXErrorNoValue);
}

TEST_F(Accessibility, ChildTreeCarriesRolesDescriptionsAndPresses) {
    pid_t pid = launchApp("cmux");
    DeskWindow w;
    w.pid = pid;
    w.bounds = CGRect(0, 30, 600, 400);
    auto node = [](std::string role, std::string description, std::vector<DeskNode> children) {
        DeskNode n;
        n.role = std::move(role);
        n.description = std::move(description);
        n.children = std::move(children);
        return n;
    };
    DeskNode cell = node("AXCell", "main — 1", {});
    DeskNode row = node("AXRow", "", {cell});
    // Nodes are held by value, so the window gets its own copies of the row and the cell. Presses
    // are counted in the desk's copy, not in these locals.
    w.children = {node("AXTable", "", {row})};
    uint32_t n = *desk->openWindow(w);
    auto el = windowElement(pid, n);
    CFValue v;
    ASSERT_EQ(AXUIElementCopyAttributeValue(el, "AXChildren", &v), kAXErrorSuccess);
    AXUIElementRef table;
    // The table is looked up by role, so the test does not depend on where it stands among the
    // window's children. The role goes into its own value because v owns the list being walked.
    for (auto& c : *v.array()) {
        CFValue role;
        if (AXUIElementCopyAttributeValue(*c.element(), "AXRole", &role) == kAXErrorSuccess && *role.string() == "AXTable")
            table = *c.element();
    }
    ASSERT_TRUE(table);
    ASSERT_EQ(AXUIElementCopyAttributeValue(table, "AXChildren", &v), kAXErrorSuccess);
    // The row is copied out before v is reused for the next read, which replaces the list it came
    // from.
    auto rowEl = *(*v.array())[0].element();
    ASSERT_EQ(AXUIElementCopyAttributeValue(rowEl, "AXChildren", &v), kAXErrorSuccess);
    auto cellEl = *(*v.array())[0].element();
    ASSERT_EQ(AXUIElementCopyAttributeValue(cellEl, "AXDescription", &v), kAXErrorSuccess);
    EXPECT_EQ(*v.string(), "main — 1");
    EXPECT_EQ(AXUIElementPerformAction(cellEl, "AXPress"), kAXErrorSuccess);
    // Reads the window afresh from the desk and goes down table, row, cell to the node that was
    // pressed.
    EXPECT_EQ(desk->window(n)->children[0].children[0].children[0].presses, 1);
}

}  // namespace
}  // namespace vorn
