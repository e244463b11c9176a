/*
 * Checks, against a simulated desk, how an AXActor turns frame requests into writes on its own
 * queue thread, and what the AX readers return for attributes of the wrong type. Requests go in
 * through setFrame from the test's thread, and the result is read back as the window's frame on
 * the desk and as the count of latency samples. Since the writes run on another thread, a test
 * calls waitIdle or polls with eventually before it looks at the outcome. Where requests must meet
 * in one flush, a blocking task is put on the queue ahead of them.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "tests/Vorn/windows/DeskHome.h"

namespace vorn::test {
namespace {

// Holds an actor's queue until released, so that several requests meet one flush.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // The queued task keeps a pointer to this gate, so the gate must be released and the actor
    // idle before the gate goes out of scope.
    void hold(AXActor& actor) {
        actor.write([this] {
            std::unique_lock lock(mutex);
            // The predicate covers both orders: a release that came before the wait is seen at
            // once, and a spurious wake-up goes back to sleep.
            cv.wait(lock, [this] { return open; });
        });
    }
    void release() {
        {
            // Set under the mutex so that the change can't fall between the waiter's check of the
            // flag and its going to sleep, which would lose the notification.
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

// Built from the two numbers without asking the desk, so a test can also name a window that
// doesn't exist, such as 999 further down.
AXUIElementRef windowElement(pid_t pid, uint32_t window) {
    return std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, window);
}

// Threads of this process whose name is `name`.
int threadsNamed(const std::string& name) {
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            // A thread may end between the listing and this read; its name then stays empty and is
            // not counted.
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string got;
            std::getline(comm, got);
            if (got == name) ++n;
        }
        ::closedir(dir);
    }
    return n;
}

using AXActorTest = DeskHome;

// Both requests wait behind the gate and are merged field by field: a later value replaces an
// earlier one, and an absent value leaves the earlier one standing. In the second case (70, 80)
// replaces (50, 60) while the 300 by 200 of the first request survives.
TEST_F(AXActorTest, CoalescesTheRequestsOfOneFlush) {
    struct Case {
        const char* name;
        std::optional<CGPoint> firstPosition;
        std::optional<CGSize> firstSize;
        std::optional<CGPoint> secondPosition;
        std::optional<CGSize> secondSize;
        CGRect expected;
    };
    const Case cases[] = {
        {"position then size", CGPoint{200, 150}, std::nullopt, std::nullopt, CGSize{500, 400}, CGRect(200, 150, 500, 400)},
        {"the later position wins", CGPoint{50, 60}, CGSize{300, 200}, CGPoint{70, 80}, std::nullopt, CGRect(70, 80, 300, 200)},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, CGRect(100, 100, 400, 300)},
    };
    pid_t pid = launch("Editor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window and actor for each case, so that the sample count starts from zero.
        uint32_t w = open(pid, CGRect(100, 100, 400, 300));
        AXActor actor(pid, "Editor");
        Gate gate;
        // Must come before the first request, which could otherwise be flushed alone and leave two
        // samples.
        gate.hold(actor);
        actor.setFrame(w, windowElement(pid, w), c.firstPosition, c.firstSize);
        actor.setFrame(w, windowElement(pid, w), c.secondPosition, c.secondSize);
        gate.release();
        actor.waitIdle();
        EXPECT_EQ(frameOf(w), c.expected);
        EXPECT_EQ(actor.latencySampleCount(), 1u) << "one flush, one sample, also when nothing was written";
        desk->closeWindow(w);
    }
}

// The second request carries window a's number but b's element. The merge takes its position, (20,
// 50), and keeps the element of the first request, so a moves and b stays where it was.
TEST_F(AXActorTest, APendingWriteKeepsItsFirstElement) {
    pid_t pid = launch("Editor");
    uint32_t a = open(pid, CGRect(100, 100, 400, 300));
    uint32_t b = open(pid, CGRect(600, 100, 400, 300));
    AXActor actor(pid, "Editor");
    Gate gate;
    gate.hold(actor);
    actor.setFrame(a, windowElement(pid, a), CGPoint{10, 40}, std::nullopt);
    actor.setFrame(a, windowElement(pid, b), CGPoint{20, 50}, std::nullopt);
    gate.release();
    actor.waitIdle();
    EXPECT_EQ(frameOf(a), CGRect(20, 50, 400, 300)) << "the merged write goes to the first element";
    EXPECT_EQ(frameOf(b), CGRect(600, 100, 400, 300));
}

TEST_F(AXActorTest, TheLatencyLineTakesAndEmptiesTheSamples) {
    pid_t pid = launch("Editor");
    uint32_t w = open(pid, CGRect(100, 100, 400, 300));
    AXActor actor(pid, "Editor");
    EXPECT_FALSE(actor.takeLatencyLine()) << "no writes, no line";
    actor.setFrame(w, windowElement(pid, w), CGPoint{0, 30}, std::nullopt);
    // The sample is recorded by the queue's work, so the line can be relied on only after the
    // queue has run dry.
    actor.waitIdle();
    EXPECT_EQ(actor.takeLatencyLine(), "ax Editor: n=1 p50=0.0ms p95=0.0ms");
    EXPECT_FALSE(actor.takeLatencyLine()) << "the samples went with the line";
}

// A hung application's queue waits out its time-outs while another application's writes land.
TEST_F(AXActorTest, AHungApplicationDoesNotDelayAnother) {
    pid_t stuck = launch("Stuck");
    pid_t quick = launch("Quick");
    uint32_t s = open(stuck, CGRect(100, 100, 400, 300));
    uint32_t q = open(quick, CGRect(600, 100, 400, 300));
    desk->setBehaviour(stuck, 0, true);
    AXActor stuckActor(stuck, "Stuck");
    AXActor quickActor(quick, "Quick");
    auto stuckElement = windowElement(stuck, s);
    // Shorter than the 0.3 s by which the loop below moves the clock, so one step is enough to end
    // one waiting message.
    AXUIElementSetMessagingTimeout(stuckElement, 0.25f);
    stuckActor.setFrame(s, stuckElement, CGPoint{0, 30}, CGSize{300, 200});
    // Quick's request must not go out until Stuck's queue is really blocked, or its landing would
    // prove nothing.
    ASSERT_TRUE(eventually([&] { return desk->waitingMessages() == 1; }));
    quickActor.setFrame(q, windowElement(quick, q), CGPoint{700, 200}, std::nullopt);
    EXPECT_TRUE(eventually([&] { return frameOf(q).origin == CGPoint{700, 200}; }));
    EXPECT_EQ(desk->waitingMessages(), 1) << "the hung application is still waited for";
    // Its time-outs run out as the desk's clock moves on: the size's and then the position's.
    for (int i = 0; i < 100 && stuckActor.latencySampleCount() == 0; ++i) {
        // Each turn lets a waiting message time out, then gives the actor's thread a moment to
        // send its next one or record its sample. The limit of 100 turns keeps this loop from
        // running for ever when no sample comes.
        clock->advance(0.3);
        eventually([&] { return stuckActor.latencySampleCount() == 1; }, 0.05);
    }
    stuckActor.waitIdle();
    // Both messages timed out, so neither the position nor the size arrived, yet the flush still
    // counts as one sample.
    EXPECT_EQ(frameOf(s), CGRect(100, 100, 400, 300));
    EXPECT_EQ(stuckActor.latencySampleCount(), 1u);
}

TEST_F(AXActorTest, ItsQueueThreadEndsWhenTheActorGoes) {
    pid_t pid = launch("Editor");
    // Linux keeps 15 characters of a thread name. The prefix takes 8, which leaves 7 digits for
    // the pid before the exact comparison in threadsNamed would fail.
    const std::string label = "vorn.ax." + std::to_string(pid);
    auto actor = std::make_unique<AXActor>(pid, "Editor");
    EXPECT_EQ(actor->queueLabel(), label);
    EXPECT_EQ(threadsNamed(label), 1);
    uint32_t w = open(pid, CGRect(100, 100, 400, 300));
    actor->setFrame(w, windowElement(pid, w), CGPoint{10, 40}, std::nullopt);
    // No waitIdle before this: the write may still be queued when the actor is destroyed. The
    // thread ends on its own later, hence the polling, and once it has gone the frame can be read
    // without a race.
    actor.reset();
    EXPECT_TRUE(eventually([&] { return threadsNamed(label) == 0 && AXActor::queuesEnding() == 0; }));
    EXPECT_EQ(frameOf(w).origin, (CGPoint{10, 40})) << "work queued before the actor went still ran";
}

TEST_F(AXActorTest, ReadersGiveNothingForAnotherType) {
    pid_t pid = launch("Editor");
    uint32_t w = open(pid, CGRect(100, 100, 400, 300), "Notes");
    auto element = windowElement(pid, w);
    EXPECT_EQ(AX::string(element, "AXTitle"), "Notes");
    EXPECT_EQ(AX::point(element, "AXPosition"), (CGPoint{100, 100}));
    EXPECT_FALSE(AX::point(element, "AXSize")) << "a size is not a point";
    EXPECT_FALSE(AX::size(element, "AXPosition"));
    EXPECT_FALSE(AX::string(element, "AXPosition"));
    // An optional that holds false, unlike the empty one the next line expects for a title.
    EXPECT_EQ(AX::boolean(element, "AXMinimized"), false);
    EXPECT_FALSE(AX::boolean(element, "AXTitle"));
    EXPECT_TRUE(AX::elements(element, "AXTitle").empty()) << "not an array";
    EXPECT_TRUE(AX::element(element, "AXCloseButton"));
    EXPECT_EQ(AX::elements(AXUIElementCreateApplication(pid), "AXWindows").size(), 1u);
    EXPECT_FALSE(AX::string(windowElement(pid, 999), "AXTitle")) << "a window that is gone";

    auto a = windowElement(pid, 1), b = windowElement(pid, 2);
    // The text, the number and the empty value are dropped, which leaves a and b in their order.
    auto mixed = AX::elementsIn(CFValue(CFArray{CFValue(a), CFValue("text"), CFValue(3), CFValue(b), CFValue()}));
    EXPECT_EQ(mixed, (std::vector<AXUIElementRef>{a, b})) << "only the elements, in order";
    EXPECT_TRUE(AX::elementsIn(CFValue(a)).empty()) << "an element is not an array";
}

}  // namespace
}  // namespace vorn::test
