// The consoles' window rows as the bar tap knows them: after the manager publishes them, a row
// dragged out of a console through the desk's real event path is the tap's row drag, and dropped on
// another row trades the two windows; with the chrome off nothing is published and the same drag is
// no row drag.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Platform/desk/CGEvent.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DisplayConsoles.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

struct ConsoleRowsDesk : ManagerDesk {
    LogCapture log;
    uint32_t e1 = 0, v1 = 0;

    void startManager() {
        e1 = open(launch("Editor"), CGRect(100, 100, 500, 400), "one");
        v1 = open(launch("Viewer"), CGRect(700, 300, 600, 500), "two");
        // The chrome as the window server lists it: this application's full-screen window at a low
        // level, as the rails are (the kit's windows live on an in-memory server here).
        DeskWindow rails;
        rails.own = true;
        rails.layer = -2147483623 + 1;
        rails.bounds = CGRect(0, 0, 1440, 900);
        rails.ignoresMouse = true;
        desk->registerOwnWindow(rails);
        makeManager();
        wm->start();
        // The consoles as the manager's sink, without the console's own click route: the bar tap
        // alone sees the presses.
        wm->consoleSink = DisplayConsoles::of(wm);
        advance(*wm, 0.7);
        loop.cancel(wm->reconcileTimer);
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!wm->barTap->armed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(wm->barTap->armed());
    }
    DisplayState& first() { return *wm->displays.begin()->second; }
    std::optional<CGRect> rowOf(WindowID id) {
        for (const auto& [rect, item] : first().console().s.rowHits)
            if (item.id == id) return rect;
        return std::nullopt;
    }
    void post(CGEventType type, CGPoint p) {
        desk->post(CGEventCreateMouseEvent(type, p, kCGMouseButtonLeft));
        auto done = std::async(std::launch::async, [this] { desk->waitEventsRouted(); });
        while (done.wait_for(1ms) != std::future_status::ready) loop.drain();
        loop.drain();
    }
    void dragRow(CGPoint from, CGPoint to) {
        post(kCGEventLeftMouseDown, from);
        post(kCGEventLeftMouseDragged, CGPoint{from.x + 8, from.y});
        post(kCGEventLeftMouseDragged, to);
        post(kCGEventLeftMouseUp, to);
    }
};

using BarDragTapConsoleRows = ConsoleRowsDesk;

TEST_F(BarDragTapConsoleRows, ARowDraggedOntoAnotherTradesTheirWindows) {
    startManager();
    ASSERT_TRUE(first().console().isVisible());
    auto from = rowOf(e1), to = rowOf(v1);
    ASSERT_TRUE(from && to) << "a row for every tile";
    const auto before = first().currentSpace().tree.ids();
    log.take();
    dragRow(CGPoint{from->midX(), from->midY()}, CGPoint{to->midX(), to->midY()});
    EXPECT_EQ(log.count("rail drag: Editor #" + std::to_string(e1)), 1u) << log.dump();
    auto after = first().currentSpace().tree.ids();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after, (std::vector<WindowID>{before[1], before[0]})) << "the two windows traded places";
    EXPECT_FALSE(wm->barTap->rowDrag());

    // Chrome off: nothing of the consoles is published, so the same gesture is no row drag.
    wm->chromeOn = false;
    wm->consoleWindows->publishRects();
    from = rowOf(e1);
    ASSERT_TRUE(from);
    log.take();
    post(kCGEventLeftMouseDown, CGPoint{from->midX(), from->midY()});
    post(kCGEventLeftMouseDragged, CGPoint{from->midX() + 30, from->midY()});
    EXPECT_FALSE(wm->barTap->rowDrag());
    post(kCGEventLeftMouseUp, CGPoint{from->midX() + 30, from->midY()});
    for (const auto& line : log.take()) EXPECT_EQ(line.find("rail drag:"), std::string::npos) << line;
}

}  // namespace
}  // namespace vorn::test
