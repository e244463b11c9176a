#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/core/RunLoopWaits.h"
#include "Platform/core/SerialQueue.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

struct ManualLoop : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(100.0);
    RunLoop loop{clock};
};

TEST_F(ManualLoop, TimersFireInDueOrderWithTheClockAtTheirDueTime) {
    std::vector<std::pair<std::string, double>> fired;
    loop.after(2.0, [&] { fired.push_back({"b", clock->now()}); });
    loop.after(0.5, [&] { fired.push_back({"a", clock->now()}); });
    loop.after(2.0, [&] { fired.push_back({"c", clock->now()}); });  // same due time: order of arming
    loop.after(5.0, [&] { fired.push_back({"late", clock->now()}); });
    loop.advance(3.0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0], (std::pair<std::string, double>{"a", 100.5}));
    EXPECT_EQ(fired[1], (std::pair<std::string, double>{"b", 102.0}));
    EXPECT_EQ(fired[2], (std::pair<std::string, double>{"c", 102.0}));
    EXPECT_DOUBLE_EQ(clock->now(), 103.0);
    loop.advance(2.0);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(ManualLoop, RepeatingTimerTicksEachPeriodUntilCancelledFromItsOwnJob) {
    int ticks = 0;
    uint64_t id = 0;
    id = loop.every(1.5, [&] {
        if (++ticks == 3) loop.cancel(id);
    });
    loop.advance(1.4);
    EXPECT_EQ(ticks, 0);
    loop.advance(0.1);
    EXPECT_EQ(ticks, 1);
    loop.advance(10.0);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(loop.isScheduled(id));
}

TEST_F(ManualLoop, AlignedTimersArmedAtDifferentTimesTickInTheSameWholeSeconds) {
    // Armed at odd moments, with periods of 1, 1.5, 2 and 5 s: every tick lands on a whole second,
    // each timer keeps its mean period, and a loop that fell behind does not catch up in a burst.
    struct Case {
        double armAt, period;
        std::vector<double> ticks;  // over the first 6 s after 100
    };
    std::vector<Case> cases{{100.3, 1, {101, 102, 103, 104, 105, 106}},
                            {100.7, 1.5, {102, 104, 105}},
                            {101.2, 2, {102, 104, 106}},
                            {100.1, 5, {105}}};
    std::vector<std::vector<double>> fired(cases.size());
    std::vector<uint64_t> ids(cases.size());
    std::vector<size_t> order(cases.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cases[a].armAt < cases[b].armAt; });
    for (size_t i : order) {
        loop.advance(cases[i].armAt - clock->now());
        ids[i] = loop.everyAligned(cases[i].period, [&fired, i, this] { fired[i].push_back(clock->now()); });
    }
    loop.advance(106.5 - clock->now());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(fired[i], cases[i].ticks) << "period " << cases[i].period;

    // Thirty seconds without a turn: one tick, then the grid again.
    fired[0].clear();
    clock->set(136.5);
    loop.drain();
    loop.advance(1.0);
    EXPECT_EQ(fired[0], (std::vector<double>{136.5, 137}));
    for (auto id : ids) loop.cancel(id);
}

TEST_F(ManualLoop, CancelledTimerNeverRunsAndZeroPeriodDoesNotSpin) {
    bool ran = false;
    auto id = loop.after(1.0, [&] { ran = true; });
    loop.cancel(id);
    loop.cancel(id);  // twice is harmless
    int spins = 0;
    auto fast = loop.every(0.0, [&] { ++spins; });
    loop.advance(2.0);
    EXPECT_FALSE(ran);
    EXPECT_LE(spins, 2001);  // clamped to a millisecond period
    EXPECT_GE(spins, 1999);
    loop.cancel(fast);
}

TEST_F(ManualLoop, TimerArmedByATimerWithZeroDelayRunsOnTheNextTurn) {
    std::vector<int> order;
    loop.after(1.0, [&] {
        order.push_back(1);
        loop.after(0.0, [&] { order.push_back(2); });
    });
    loop.advance(1.0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(ManualLoop, JobsPostedFromOtherThreadsRunOnTheLoopInOrder) {
    std::vector<int> seen;
    std::thread::id loopThread = std::this_thread::get_id();
    bool allOnLoop = true;
    std::thread t([&] {
        for (int i = 0; i < 100; ++i)
            loop.post([&, i] {
                seen.push_back(i);
                allOnLoop = allOnLoop && std::this_thread::get_id() == loopThread;
            });
    });
    t.join();
    loop.drain();
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
    EXPECT_TRUE(allOnLoop);
}

TEST_F(ManualLoop, DescriptorWatchReportsReadabilityUntilUnwatched) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string got;
    uint64_t w = loop.watch(fds[0], RunLoop::Readable, [&](unsigned ev) {
        ASSERT_TRUE(ev & RunLoop::Readable);
        char buf[16];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    });
    loop.drain();
    EXPECT_EQ(got, "");
    ASSERT_EQ(::write(fds[1], "hi", 2), 2);
    loop.runOnce(1.0);
    EXPECT_EQ(got, "hi");
    loop.unwatch(w);
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    loop.drain();
    EXPECT_EQ(got, "hi");
    ::close(fds[0]);
    ::close(fds[1]);
}

// A job or watch that runs turns of its own (a modal alert waiting for its answer) lets the jobs
// posted after it run inside those turns, in order, and the outer turn does not hand a descriptor
// served meanwhile the readiness it saw before.
TEST_F(ManualLoop, TurnsRunInsideAJobOrWatchServeWhatComesAfterItOnce) {
    std::vector<std::string> order;
    bool answered = false;
    loop.post([&] {
        order.push_back("modal");
        for (int turns = 0; !answered && turns < 100; ++turns) loop.runOnce(0);
        order.push_back("modal answered");
    });
    loop.post([&] {
        order.push_back("answer");
        answered = true;
    });
    loop.post([&] { order.push_back("after"); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<std::string>{"modal", "answer", "after", "modal answered"}));

    int first[2], second[2];
    ASSERT_EQ(::pipe(first), 0);
    ASSERT_EQ(::pipe(second), 0);
    std::string got;
    int stale = 0;
    loop.watch(first[0], RunLoop::Readable, [&](unsigned) {
        char c;
        if (::read(first[0], &c, 1) == 1) got += c;
        for (int turns = 0; got.size() < 2 && turns < 100; ++turns) loop.runOnce(0);
    });
    loop.watch(second[0], RunLoop::Readable, [&](unsigned) {
        int waiting = 0;
        ::ioctl(second[0], FIONREAD, &waiting);
        if (waiting == 0) {
            stale++;  // a blocking reader would hang here
            return;
        }
        char c;
        if (::read(second[0], &c, 1) == 1) got += c;
    });
    ASSERT_EQ(::write(first[1], "a", 1), 1);
    ASSERT_EQ(::write(second[1], "b", 1), 1);
    loop.runOnce(0);
    EXPECT_EQ(got, "ab");
    EXPECT_EQ(stale, 0);
    for (int fd : {first[0], first[1], second[0], second[1]}) ::close(fd);
}

TEST(RunLoop, RunReturnsWhenStoppedFromAnotherThreadAndRealTimersFire) {
    RunLoop loop;
    bool fired = false;
    loop.after(0.01, [&] { fired = true; });
    loop.every(0.005, [&] {
        if (fired) loop.stop();
    });
    loop.run();
    EXPECT_TRUE(fired);

    std::thread stopper([&] { loop.stop(); });
    loop.run();  // returns once the stop arrives
    stopper.join();
}

// Posts from other threads wake the loop however they bunch up, and what the loop posts to itself
// (from a job, a timer or a descriptor watch) runs before it waits again, with no wake-up needed. A
// watchdog stops a loop that would otherwise wait for its hour-long timeout.
TEST(RunLoop, PostsFromOtherThreadsAndFromTheLoopItselfRunWithoutWaiting) {
    RunLoop loop;
    std::atomic<bool> timedOut{false};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!finished && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (!finished) {
            timedOut = true;
            loop.stop();
        }
    });
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<int> order;
    // A chain of self-posts from a job, then a timer's post, then a watch's post that stops the loop.
    std::function<void(int)> chain = [&](int left) {
        order.push_back(left);
        if (left > 0) return loop.post([&, left] { chain(left - 1); });
        loop.after(0, [&] { loop.post([&] { (void)!::write(fds[1], "x", 1); }); });
    };
    uint64_t watch = loop.watch(fds[0], RunLoop::Readable, [&](unsigned) {
        char byte;
        (void)!::read(fds[0], &byte, 1);
        loop.post([&] { loop.stop(); });
    });
    loop.post([&] { chain(50); });
    loop.run();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(order.size(), 51u);

    // A burst of posts from another thread, some while the loop waits: all run, in order.
    std::vector<int> seen;
    std::thread poster([&] {
        for (int i = 0; i < 1000; ++i) loop.post([&, i] { seen.push_back(i); });
        loop.post([&] { loop.stop(); });
    });
    loop.run();
    poster.join();
    finished = true;
    watchdog.join();
    loop.unwatch(watch);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(timedOut);
    ASSERT_EQ(seen.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// What an observer publishes before the loop waits holds exactly while waiting() shows that wait:
// another thread sees the announced number while the loop waits, and 0 once anything of the next turn
// runs (the watch that woke it, a job). A loop that will not wait (work pending, a drain, an observer that posts) announces no wait.
TEST(RunLoop, ObserversRunBeforeEachWaitWhichWaitingShowsUntilTheLoopWakes) {
    RunLoop loop;
    RunLoopWaits waits(loop);
    std::vector<uint64_t> announced;
    std::vector<uint64_t> waitingInObserver;
    uint64_t observer = waits.addBeforeWaiting([&](uint64_t wait) {
        announced.push_back(wait);
        waitingInObserver.push_back(waits.waiting());
    });
    EXPECT_EQ(waits.waiting(), 0u) << "a loop never run";
    // Woken through a descriptor: its watch runs first, then a job it posts.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<uint64_t> seen{0};
    uint64_t inWatch = 99, inJob = 99;
    uint64_t watch = loop.watch(fds[0], RunLoop::Readable, [&](unsigned) {
        char byte;
        (void)!::read(fds[0], &byte, 1);
        inWatch = waits.waiting();
        loop.post([&] {
            inJob = waits.waiting();
            loop.stop();
        });
    });
    std::thread other([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waits.waiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        seen = waits.waiting();
        (void)!::write(fds[1], "x", 1);
    });
    loop.run();
    other.join();
    loop.unwatch(watch);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(seen.load(), announced.front()) << "the wait the loop was in";
    EXPECT_EQ(inWatch, 0u) << "the watch that woke the loop";
    EXPECT_EQ(inJob, 0u) << "a job of the turn after the wait";
    EXPECT_EQ(waitingInObserver, std::vector<uint64_t>(announced.size(), 0)) << "observers run before the wait";
    EXPECT_TRUE(std::is_sorted(announced.begin(), announced.end()));
    EXPECT_EQ(std::adjacent_find(announced.begin(), announced.end()), announced.end()) << "each wait its own number";

    struct Case {
        const char* name;
        std::function<void()> turn;
        size_t observed;  // observer runs the turn makes
    };
    bool posted = false;
    const std::vector<Case> cases = {
        {"a drain", [&] {
             loop.post([] {});
             loop.drain();
         }, 0},
        {"a turn that may not wait", [&] { loop.runOnce(0); }, 0},
        {"work left for the next turn", [&] {
             // The job's own post waits for the next turn, so this one may not wait its minute.
             loop.post([&] { loop.post([] {}); });
             loop.runOnce(60);
         }, 0},
        {"an observer that posts", [&] {
             uint64_t poster = waits.addBeforeWaiting([&](uint64_t) {
                 if (!posted) loop.post([&] { posted = true; });
             });
             // Were the wait made, this turn would sit out its minute.
             loop.runOnce(60);
             waits.removeBeforeWaiting(poster);
             EXPECT_TRUE(posted) << "its job ran in the same turn";
         }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = announced.size();
        const auto start = std::chrono::steady_clock::now();
        c.turn();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_EQ(waits.waiting(), 0u);
        EXPECT_EQ(announced.size(), before + c.observed);
    }
    // A removed observer is not run again.
    waits.removeBeforeWaiting(observer);
    const size_t before = announced.size();
    loop.runOnce(0.001);
    EXPECT_EQ(announced.size(), before);
}

TEST(RunLoop, AdvanceNeedsAManualClock) {
    RunLoop loop;
    EXPECT_THROW(loop.advance(1.0), std::logic_error);
}

TEST(SerialQueue, RunsJobsInOrderOffTheLoopAndHandsResultsBack) {
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    std::vector<int> results;
    std::thread::id loopThread = std::this_thread::get_id();
    {
        SerialQueue queue("vorn.test", loop);
        EXPECT_EQ(queue.label(), "vorn.test");
        for (int i = 0; i < 20; ++i) {
            queue.async<int>(
                [i, loopThread] {
                    EXPECT_NE(std::this_thread::get_id(), loopThread);
                    return i * i;
                },
                [&results](int v) { results.push_back(v); });
        }
        queue.waitIdle();
        loop.drain();
    }
    ASSERT_EQ(results.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i], i * i);
}

TEST(SerialQueue, DestructionRunsTheJobsAlreadyQueued) {
    std::atomic<int> done{0};
    {
        SerialQueue queue("vorn.test.drain");
        for (int i = 0; i < 50; ++i) queue.async([&] { done++; });
    }
    EXPECT_EQ(done.load(), 50);
}

}  // namespace
}  // namespace vorn
