// Applications that treat the frames written to their windows as real ones do: refusing moves,
// snapping sizes to a cell grid, drifting, applying writes late; retitling; slow answers on the main
// loop under the manual clock; the window server's corner radii.
#include <gtest/gtest.h>

#include "Platform/desk/AXObserver.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/simdesk/DeskDriver.h"
#include "Platform/desk/DeskFixture.h"

namespace vorn {
namespace {

// Names a window by process and number directly, so these tests need neither the AXWindows list
// nor the private call.
AXUIElementRef element(pid_t pid, uint32_t number) { return std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, number); }

// Takes two reads, with no turn of the loop between them, so a scripted change waiting on a timer
// cannot land halfway through a frame.
CGRect readFrame(const AXUIElementRef& w) {
    CFValue pos, size;
    CGRect r;
    EXPECT_EQ(AXUIElementCopyAttributeValue(w, "AXPosition", &pos), kAXErrorSuccess);
    EXPECT_EQ(AXUIElementCopyAttributeValue(w, "AXSize", &size), kAXErrorSuccess);
    AXValueGetValue(pos, AXValueType::CGPoint, &r.origin);
    AXValueGetValue(size, AXValueType::CGSize, &r.size);
    return r;
}

// Observer callback that logs entries such as "AXTitleChanged #12". The refcon must be the vector
// of strings given at registration, and it has to live as long as notices can arrive.
void recordName(const AXObserverRef&, const AXUIElementRef& e, const std::string& name, void* refcon) {
    static_cast<std::vector<std::string>*>(refcon)->push_back(name + " #" + std::to_string(e->window));
}

class ApplicationScripts : public test::DeskFixture {};

// One row of the frame test: the optional writes, the frame read straight after them with no time
// passed, then the seconds to advance and the frame read at that moment.
struct FrameCase {
    const char* name;
    WindowScript script;
    std::optional<CGPoint> writePosition;
    std::optional<CGSize> writeSize;
    CGRect readAtOnce;
    double later;
    CGRect readLater;
};

// A move is taken at first and undone 0.3 s later, so a client that reads back at once believes it
// worked.
WindowScript refusing() {
    WindowScript s;
    s.refusesMoves = true;
    s.snapBackAfter = 0.3;
    return s;
}
// Sizes are the base plus whole cells, rounded down: a width of 600 leaves 596 after the base,
// which holds 85 cells of 7, giving 4 + 595 = 599. A height of 400 gives 44 + 25 × 14 = 394.
WindowScript grid() {
    WindowScript s;
    s.sizeIncrement = CGSize{7, 14};
    s.sizeBase = CGSize{4, 44};
    return s;
}
// The window moves by itself once a second without any write: from (100, 100), two periods lead to
// (110, 96).
WindowScript drifting() {
    WindowScript s;
    s.drift = CGPoint{5, -2};
    s.driftEvery = 1;
    return s;
}
// A write is accepted at once but applied after 0.5 s; until then reads return the old frame.
WindowScript late() {
    WindowScript s;
    s.writeDelay = 0.5;
    return s;
}

TEST_F(ApplicationScripts, FramesWrittenToScriptedWindowsLandAsTheApplicationWants) {
    const CGRect start(100, 100, 400, 300);
    const FrameCase cases[] = {
        {"refuses a move, then snaps back", refusing(), CGPoint{300, 200}, {}, {300, 200, 400, 300}, 0.3, start},
        {"a refused move is not undone early", refusing(), CGPoint{300, 200}, {}, {300, 200, 400, 300}, 0.29, {300, 200, 400, 300}},
        {"takes sizes only on its cell grid", grid(), {}, CGSize{600, 400}, {100, 100, 4 + 85 * 7, 44 + 25 * 14}, 1, {100, 100, 599, 394}},
        {"a grid keeps at least one cell", grid(), {}, CGSize{1, 1}, {100, 100, 11, 58}, 0, {100, 100, 11, 58}},
        {"drifts on every period", drifting(), {}, {}, start, 2, {110, 96, 400, 300}},
        {"a late write reads stale", late(), CGPoint{300, 200}, {}, start, 0.4, start},
        {"a late write lands", late(), {}, CGSize{500, 350}, start, 0.5, {100, 100, 500, 350}},
    };
    // Every row gets its own application and window, so a script and its timers act on nothing but
    // that row's window.
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t pid = launchApp("Scripted");
        uint32_t n = openWindow(pid, start);
        ASSERT_TRUE(desk->setWindowScript(n, c.script));
        auto w = element(pid, n);
        // Even a write that will be undone or delayed reports success, so only the reads below
        // tell the scripts apart.
        if (c.writePosition) {
            EXPECT_EQ(AXUIElementSetAttributeValue(w, "AXPosition", AXValueCreate(*c.writePosition)), kAXErrorSuccess);
        }
        if (c.writeSize) {
            EXPECT_EQ(AXUIElementSetAttributeValue(w, "AXSize", AXValueCreate(*c.writeSize)), kAXErrorSuccess);
        }
        EXPECT_EQ(readFrame(w), c.readAtOnce);
        // The pairs of rows sit on either side of a deadline: the refused move still stands at
        // 0.29 s and is undone at 0.3 s, and a late write is unseen at 0.4 s but there at 0.5 s.
        loop.advance(c.later);
        EXPECT_EQ(readFrame(w), c.readLater);
        desk->terminate(pid);
        loop.advance(5);  // whatever the script still had scheduled finds no window
    }
}

TEST_F(ApplicationScripts, AnApplicationsScriptReachesItsWindowsAndTheDriverSetsIt) {
    pid_t pid = launchApp("Terminal");
    DeskDriver driver(desk, loop, "/tmp");
    // The script is set on the application before it has a window, so the window opened next must
    // take it over from there.
    auto answer = driver.handle(R"({"cmd": "behaviour", "app": "Terminal", "sizeIncrement": [7, 14], "sizeBase": [4, 44]})");
    EXPECT_NE(answer.find("\"ok\":true"), std::string::npos) << answer;
    uint32_t n = openWindow(pid, CGRect(0, 30, 300, 200));
    AXUIElementSetAttributeValue(element(pid, n), "AXSize", AXValueCreate(CGSize{300, 200}));
    // The 300 × 200 asked for becomes 298 × 198: 42 cells of 7 fit in 296, and 11 cells of 14 fit
    // in 156.
    EXPECT_EQ(desk->window(n)->bounds.size, CGSize(4 + 42 * 7, 44 + 11 * 14));
    // Bad commands must come back as an answer with ok set to false: a drift period of zero, a
    // script command the driver cannot accept, and a negative delay.
    for (const char* bad : {R"({"cmd": "behaviour", "app": "Terminal", "drift": {"by": [1, 1], "every": 0}})",
                            R"({"cmd": "script", "window": 1, "refusesMoves": true})",
                            R"({"cmd": "behaviour", "app": "Terminal", "writeDelay": -1})"})
        EXPECT_NE(driver.handle(bad).find("\"ok\":false"), std::string::npos) << bad;
}

TEST_F(ApplicationScripts, TitleChangesReachObserversAndReads) {
    pid_t pid = launchApp("Safari");
    uint32_t n = openWindow(pid, CGRect(0, 30, 300, 200), "Start Page");
    std::vector<std::string> heard;
    AXObserverRef observer;
    ASSERT_EQ(AXObserverCreate(pid, &recordName, &observer), kAXErrorSuccess);
    // Registered on the application element, yet the notices name the window whose title changed,
    // as the recorded numbers show.
    AXObserverAddNotification(observer, AXUIElementCreateApplication(pid), "AXTitleChanged", &heard);
    CFRunLoopAddSource(loop, AXObserverGetRunLoopSource(observer));
    EXPECT_TRUE(desk->setTitle(n, "Apple"));
    EXPECT_TRUE(desk->setTitle(n, "Apple"));  // no change, no notice
    DeskDriver driver(desk, loop, "/tmp");
    EXPECT_NE(driver.handle(R"({"cmd": "title", "window": )" + std::to_string(n) + R"(, "title": "News"})").find("\"ok\":true"),
              std::string::npos);
    // The observer's source hangs on the loop, so the notices are delivered when it turns. Three
    // title calls leave two entries, one for Apple and one for News.
    loop.drain();
    EXPECT_EQ(heard, (std::vector<std::string>{"AXTitleChanged #" + std::to_string(n), "AXTitleChanged #" + std::to_string(n)}));
    CFValue title;
    ASSERT_EQ(AXUIElementCopyAttributeValue(element(pid, n), "AXTitle", &title), kAXErrorSuccess);
    EXPECT_EQ(*title.string(), "News");
    // A number that belongs to no window is refused with false.
    EXPECT_FALSE(desk->setTitle(9999, "x"));
}

TEST_F(ApplicationScripts, ASlowAnswerOnTheMainLoopMovesTheManualClockInsteadOfWaiting) {
    pid_t pid = launchApp("Slow");
    uint32_t n = openWindow(pid, CGRect(0, 30, 300, 200));
    desk->setBehaviour(pid, 0.2, false);
    bool fired = false;
    // Due at 0.1 s, halfway through the 0.2 s the call below will take, to show whether timers run
    // inside that call.
    loop.after(0.1, [&] { fired = true; });
    double before = clock->now();
    // On the loop's own thread: nothing else would move the clock, so the call must not wait for it.
    CFValue v;
    EXPECT_EQ(AXUIElementCopyAttributeValue(element(pid, n), "AXTitle", &v), kAXErrorSuccess);
    // The whole latency is charged to the clock, which is now past the timer's due time although
    // the timer has not run.
    EXPECT_NEAR(clock->now() - before, 0.2, 1e-9);
    EXPECT_FALSE(fired) << "timers run on the loop's next turn, not inside the call";
    loop.drain();
    EXPECT_TRUE(fired);
}

TEST_F(ApplicationScripts, CornerRadiiAreScriptedPerWindow) {
    pid_t pid = launchApp("Safari");
    uint32_t plain = openWindow(pid, CGRect(0, 30, 300, 200));
    uint32_t round = openWindow(pid, CGRect(0, 30, 300, 200));
    ASSERT_TRUE(desk->setCornerRadius(round, 16));
    // A negative radius is refused and leaves the earlier 16 in place, as the read below confirms.
    EXPECT_FALSE(desk->setCornerRadius(round, -1));
    // A window whose radius was never set keeps the default of 10, untouched by the change to its
    // neighbour.
    EXPECT_EQ(desk->window(plain)->cornerSize, CGSize(10, 10));
    EXPECT_EQ(desk->window(round)->cornerSize, CGSize(16, 16));
    DeskDriver driver(desk, loop, "/tmp");
    EXPECT_NE(driver.handle(R"({"cmd": "corner-radius", "window": )" + std::to_string(plain) + R"(, "radius": 6})").find("\"ok\":true"),
              std::string::npos);
    EXPECT_EQ(desk->window(plain)->cornerSize, CGSize(6, 6));
}

}  // namespace
}  // namespace vorn
