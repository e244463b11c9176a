#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/RunLoop.h"
#include "Platform/core/ThreadCheck.h"
#include "Platform/ui/View.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A loop run by its own thread, as the application's main loop is run while a worker waits on it.
struct LoopThread {
    RunLoop loop;
    std::thread thread{[this] { loop.run(); }};
    LoopThread() {
        // Wait until the loop has bound its thread, so posts from here are not taken for its own.
        EXPECT_TRUE(test::eventually([&] { return loop.running() && !loop.isLoopThread(); }));
    }
    ~LoopThread() {
        loop.stop();
        thread.join();
    }
};

// Holds the loop's thread inside a job until released.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void wait() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return open; });
    }
    void release() {
        { std::lock_guard l(m); open = true; }
        cv.notify_all();
    }
};

TEST(SyncPost, ReturnsTheValueComputedOnTheLoopThread) {
    LoopThread t;
    auto answer = t.loop.postAndWait<std::thread::id>([] { return std::this_thread::get_id(); }, 10.0, 10.0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, t.thread.get_id());
}

TEST(SyncPost, ALoopThatNeverTurnsTimesOutAndTheJobNeverRuns) {
    RunLoop loop;  // never run: nothing will start the job
    bool ran = false;
    auto waited = loop.postAndWait([&] { ran = true; }, 0.05);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), SyncPostError::notRun);
    loop.drain();  // the loop turns late: the abandoned job must not run now
    EXPECT_FALSE(ran);
}

TEST(SyncPost, AJobStillRunningAtTheDeadlineIsReportedAndRunsOn) {
    LoopThread t;
    Gate gate;
    std::atomic<bool> finished{false};
    auto waited = t.loop.postAndWait(
        [&] {
            gate.wait();
            finished = true;
        },
        10.0, 0.05);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error(), SyncPostError::stillRunning);
    gate.release();
    EXPECT_TRUE(test::eventually([&] { return finished.load(); }));
}

TEST(SyncPost, OnTheLoopsOwnThreadTheJobRunsAtOnce) {
    RunLoop loop;
    loop.drain();  // binds the loop to this thread
    auto answer = loop.postAndWait<int>([] { return 7; }, 0.0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, 7);
}

TEST(SyncPost, ALoopThatIsGoneRefusesPostsAndWaits) {
    RunLoop::Poster poster;
    std::optional<RunLoop> loop;
    loop.emplace();
    poster = loop->poster();
    EXPECT_TRUE(poster.loopAlive());
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    EXPECT_TRUE(poster.post([token] {}));
    token.reset();
    loop.reset();
    EXPECT_FALSE(poster.loopAlive());
    EXPECT_TRUE(watch.expired());  // the unrun job went with its loop
    EXPECT_FALSE(poster.post([] {}));
    EXPECT_FALSE(RunLoop::Poster().post([] {}));
}

TEST(ChildProcessLoop, AResultForALoopThatWentIsDroppedNotDelivered) {
    auto flag = std::make_shared<bool>(false);
    std::weak_ptr<bool> watch = flag;
    {
        RunLoop loop;
        ProcessSpec spec;
        spec.argv = {"/bin/sh", "-c", "sleep 0.1"};  // ends after the loop went
        ChildProcess::run(spec, [flag](ProcessResult) { *flag = true; }, loop);
    }
    bool sawRun = false;
    if (auto f = watch.lock()) sawRun = *f;
    flag.reset();
    // The waiting thread lets go of the callback once the child ends, without running it.
    EXPECT_TRUE(test::eventually([&] { return watch.expired(); }));
    EXPECT_FALSE(sawRun);
}

TEST(ThreadChecks, LoopAndKitCallsFromAnotherThreadAbort) {
#if VORN_THREAD_CHECKS_ENABLED
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* call;
        std::function<void(RunLoop&)> make;
    };
    const Case cases[] = {
        {"RunLoop::after", [](RunLoop& l) { l.after(1, [] {}); }},
        {"RunLoop::every", [](RunLoop& l) { l.every(1, [] {}); }},
        {"RunLoop::cancel", [](RunLoop& l) { l.cancel(1); }},
        {"RunLoop::watch", [](RunLoop& l) { l.watch(0, RunLoop::Readable, [](unsigned) {}); }},
        {"View::setNeedsDisplay", [](RunLoop&) { View().setNeedsDisplay(true); }},
    };
    for (const Case& c : cases) {
        auto offThread = [&] {
            RunLoop loop;
            RunLoop::setMain(&loop);
            loop.drain();  // this thread is now the loop's (and the kit's)
            std::thread([&] { c.make(loop); }).join();
        };
        EXPECT_DEATH(offThread(), c.call) << c.call;
    }
#else
    GTEST_SKIP() << "thread checks are compiled in debug and sanitizer builds";
#endif
}

}  // namespace
}  // namespace vorn
