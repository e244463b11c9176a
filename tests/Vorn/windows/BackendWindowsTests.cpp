// A window system that answers from its own table (as the X11 desk does): a new window is taken,
// tiled and written in the very turn it appears, with no hop to its application's actor and no second
// look, and a closed one leaves its slot in the turn it goes. The simulated desk stands in for it
// here, switched to answer from memory; the checks run with the loop and the clock standing still, so
// any hop to an actor or a later turn would show.
#include <gtest/gtest.h>

#include "Platform/files/UserDefaults.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/DeskObservation.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct BackendWindowsTest : ManagerDesk {
    LogCapture log;

    pid_t launchApp(const std::string& name) {
        DeskApplication app;
        app.name = name;
        app.bundle = "com.example." + name;
        return desk->launch(app);
    }
    uint32_t openWindow(pid_t pid, CGRect frame) {
        DeskWindow w;
        w.pid = pid;
        w.bounds = frame;
        w.title = "Untitled";
        return desk->openWindow(w).value_or(0);
    }
    bool tiled(uint32_t id) const {
        for (auto& [key, display] : wm->displays)
            for (auto& space : display->spaces)
                if (space->tree.contains(id)) return true;
        return false;
    }
    // Where the manager put the window: its slot, read back from the desk.
    CGRect slotOf(uint32_t id) const {
        auto target = wm->lastTarget.at(id);
        return CGRect(target.x, target.y, target.w, target.h);
    }
};

TEST_F(BackendWindowsTest, ANewWindowIsTakenTiledAndWrittenInTheTurnItAppearsAndLeavesInTheTurnItCloses) {
    desk->setAnswersFromMemory(true);
    UserDefaults::standard().setBool("snap.windows", true);  // frames land at once, not over a slide
    pid_t early = launchApp("Early");
    uint32_t first = openWindow(early, CGRect(100, 100, 500, 400));
    startDesk(2);
    ASSERT_TRUE(wm->backendWindows->active());
    ASSERT_TRUE(tiled(first));

    // The desk's clock does not move, and the loop runs nothing, between the window's opening and the checks.
    uint32_t second = openWindow(early, CGRect(300, 200, 400, 300));
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(tiled(second)) << log.dump();
    ASSERT_TRUE(wm->lastTarget.count(second));
    EXPECT_EQ(frameOf(second), slotOf(second)) << "its frame was not written in the same turn";
    EXPECT_EQ(frameOf(first), slotOf(first)) << "the window beside it was not re-tiled in the same turn";
    EXPECT_TRUE(log.has("+ Early #" + std::to_string(second)));

    // Closed: its slot goes to the other window at once.
    const CGRect shared = frameOf(first);
    desk->closeWindow(second);
    EXPECT_FALSE(wm->windows.count(second));
    EXPECT_NE(frameOf(first), shared) << "the remaining window did not take the slot in the same turn";
    EXPECT_EQ(frameOf(first), slotOf(first));
    advance(*wm, 1);
    EXPECT_TRUE(tiled(first));
    EXPECT_FALSE(wm->windows.count(second));
}

// With slides on, the new window is still written straight to its slot in its own turn: it was never
// shown anywhere else (the manager holds its map request), so there is nothing to slide from.
TEST_F(BackendWindowsTest, WithSlidesOnANewWindowIsShownStraightInItsSlot) {
    desk->setAnswersFromMemory(true);
    UserDefaults::standard().setBool("snap.windows", false);
    pid_t early = launchApp("Early");
    uint32_t first = openWindow(early, CGRect(100, 100, 500, 400));
    startDesk(2);
    ASSERT_TRUE(wm->backendWindows->active());

    uint32_t second = openWindow(early, CGRect(300, 200, 400, 300));
    ASSERT_TRUE(tiled(second)) << log.dump();
    EXPECT_EQ(frameOf(second), slotOf(second)) << "the new window was slid rather than shown in its slot";
    EXPECT_FALSE(wm->animator->tweens.count(second));
    advance(*wm, 1);
    EXPECT_EQ(frameOf(first), slotOf(first));
    EXPECT_EQ(frameOf(second), slotOf(second));
}

// An application launched after start whose first window appears at once is discovered then; the
// window, taken before the application's observer was registered on its actor, has its own
// notifications registered once the observer is there: a move it makes by itself is heard.
TEST_F(BackendWindowsTest, AWindowTakenBeforeItsApplicationsObserverIsObservedOnceTheObserverComes) {
    desk->setAnswersFromMemory(true);
    UserDefaults::standard().setBool("snap.windows", true);
    startDesk(1);
    pid_t late = launchApp("Late");
    uint32_t window = openWindow(late, CGRect(200, 150, 500, 400));
    EXPECT_TRUE(tiled(window)) << log.dump();
    EXPECT_FALSE(wm->observation->observers.count(late)) << "the observer is registered on the actor, later";
    advance(*wm, 2);
    ASSERT_TRUE(wm->observation->observers.count(late));
    CGRect frame = frameOf(window);
    desk->setFrameByApplication(window, CGRect(frame.minX() + 40, frame.minY(), frame.width(), frame.height()));
    advance(*wm, 0.5);
    EXPECT_TRUE(log.has("↩ Late #" + std::to_string(window) + " moved itself")) << log.dump();
}

// On a desk that models slow applications (the simulated desk as it runs), nothing of this applies:
// a new window still waits for its application's actor.
TEST_F(BackendWindowsTest, ADeskThatDoesNotAnswerFromMemoryKeepsTheAccessibilityTiming) {
    pid_t early = launchApp("Early");
    openWindow(early, CGRect(100, 100, 500, 400));
    startDesk(2);
    EXPECT_FALSE(wm->backendWindows->active());
    uint32_t second = openWindow(early, CGRect(300, 200, 400, 300));
    EXPECT_FALSE(wm->windows.count(second));
    advance(*wm, 2);
    EXPECT_TRUE(tiled(second));
}

}  // namespace
}  // namespace vorn::test
