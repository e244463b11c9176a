#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "VornCore/control/ClaimedDispatch.h"

namespace vorn {
namespace {

using ClaimedDispatch::OutcomeKind;

// A queue and a waiting primitive on one hand-driven timeline: the queue starts the submitted job at
// `startsAt`, the work ends at `endsAt`; a wait returns true when the work's end falls inside it.
struct Timeline : ClaimedDispatch::Signal {
    double now = 0;
    double startsAt = 0;
    double endsAt = 0;
    double signalAt = std::numeric_limits<double>::infinity();
    std::function<void()> queued;
    bool started = false;

    void signal() override { signalAt = now; }
    bool wait(double seconds) override {
        double deadline = now + seconds;
        if (queued && !started && startsAt <= deadline) {
            started = true;
            now = startsAt;
            queued();  // the work moves `now` to its end
        }
        if (signalAt <= deadline) {
            now = std::max(now, signalAt);
            return true;
        }
        now = deadline;
        return false;
    }
};

TEST(ClaimedDispatch, OutcomesAndTimesOnAHandDrivenTimeline) {
    struct Case {
        const char* name;
        double startsAt, endsAt;
        OutcomeKind kind;
        double answeredAt;
        bool workRan;
    };
    const Case cases[] = {
        {"idle queue: done as soon as the work ends", 0.0, 0.5, OutcomeKind::done, 0.5, true},
        {"queue blocked past the first deadline: not run", 5.0, 5.1, OutcomeKind::notRun, 3.0, false},
        {"started at 1 s, runs 20 s: still running at 11 s", 1.0, 21.0, OutcomeKind::stillRunning, 11.0, true},
        {"started at 2.5 s, ends at 7 s: its result at 7 s", 2.5, 7.0, OutcomeKind::done, 7.0, true},
        {"ends just after the first deadline: done", 2.9, 3.05, OutcomeKind::done, 3.05, true},
        {"ends exactly at the last moment: done", 2.0, 11.0, OutcomeKind::done, 11.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto timeline = std::make_shared<Timeline>();
        timeline->startsAt = c.startsAt;
        timeline->endsAt = c.endsAt;
        int ran = 0, dropped = 0;
        auto outcome = ClaimedDispatch::run<int>(
            [&](std::function<void()> job) { timeline->queued = std::move(job); }, timeline, 3.0, 8.0,
            [&] { ++dropped; },
            [&] {
                ++ran;
                timeline->now = timeline->endsAt;
                return 42;
            });
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_DOUBLE_EQ(timeline->now, c.answeredAt);
        EXPECT_LE(timeline->now, 11.0);
        if (c.kind == OutcomeKind::done) {
            EXPECT_EQ(outcome.value, 42);
        }
        if (!c.workRan) {
            // The queue frees later: the abandoned job only reports itself.
            EXPECT_EQ(ran, 0);
            timeline->queued();
            EXPECT_EQ(ran, 0);
            EXPECT_EQ(dropped, 1);
        } else {
            EXPECT_EQ(ran, 1);
            EXPECT_EQ(dropped, 0);
        }
        timeline->queued = nullptr;  // the job holds the timeline: break the cycle
    }
}

TEST(ClaimedDispatch, PhasesDecideOnceWhetherTheWorkRuns) {
    ClaimedJob<int> abandoned;
    EXPECT_TRUE(abandoned.abandonIfPending());
    EXPECT_FALSE(abandoned.start());
    EXPECT_EQ(abandoned.phase(), ClaimedPhase::abandoned);

    ClaimedJob<int> started;
    EXPECT_TRUE(started.start());
    EXPECT_FALSE(started.abandonIfPending());
    started.finish(7);
    EXPECT_EQ(started.phase(), ClaimedPhase::done);
    EXPECT_EQ(started.value(), 7);
}

// A real semaphore for the real-thread test.
struct Semaphore : ClaimedDispatch::Signal {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;
    void signal() override {
        std::lock_guard<std::mutex> hold(m);
        ++count;
        cv.notify_all();
    }
    bool wait(double seconds) override {
        std::unique_lock<std::mutex> hold(m);
        bool got = cv.wait_for(hold, std::chrono::duration<double>(seconds), [&] { return count > 0; });
        if (got) --count;
        return got;
    }
};

TEST(ClaimedDispatch, RealThreadsNeverRunWorkReportedNotRun) {
    // A queue thread that is blocked until released: the caller is told "not run" and the work never
    // runs, even once the queue frees.
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::function<void()> job;
    std::thread queue([&] {
        std::unique_lock<std::mutex> hold(m);
        cv.wait(hold, [&] { return released; });
        if (job) job();
    });
    std::atomic<int> ran{0}, dropped{0};
    auto outcome = ClaimedDispatch::run<int>(
        [&](std::function<void()> j) {
            std::lock_guard<std::mutex> hold(m);
            job = std::move(j);
        },
        std::make_shared<Semaphore>(), 0.05, 0.05, [&] { ++dropped; }, [&] { return ++ran; });
    EXPECT_EQ(outcome.kind, OutcomeKind::notRun);
    {
        std::lock_guard<std::mutex> hold(m);
        released = true;
    }
    cv.notify_all();
    queue.join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(dropped.load(), 1);

    // An idle queue thread: done with the work's value.
    std::thread idle;
    auto done = ClaimedDispatch::run<int>([&](std::function<void()> j) { idle = std::thread(std::move(j)); },
                                          std::make_shared<Semaphore>(), 5.0, 5.0, {}, [] { return 9; });
    idle.join();
    EXPECT_EQ(done.kind, OutcomeKind::done);
    EXPECT_EQ(done.value, 9);
}

}  // namespace
}  // namespace vorn
