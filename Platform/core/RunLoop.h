#pragma once
// The main run loop: posted jobs, one-shot and repeating timers, and file-descriptor readiness
// watches, all run on the thread that runs the loop. Any thread may post; everything else is called
// on the loop's own thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Platform/core/Clock.h"
#include "VornCore/Result.h"

namespace vorn {

using Job = std::function<void()>;

// Why a bounded synchronous post gave no result.
enum class SyncPostError {
    notRun,        // the loop had not started the job in time (or is gone); the job never runs
    stillRunning,  // the job started but had not finished in time; it runs on, its result is dropped
};

class RunLoop {
public:
    enum Events : unsigned { Readable = 1u, Writable = 2u, Hangup = 4u, Error = 8u };
    using WatchCallback = std::function<void(unsigned events)>;

    explicit RunLoop(std::shared_ptr<Clock> clock = realClock());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop. Created on first use with the real clock unless one was installed.
    static RunLoop& main();
    // Installs `loop` as the main loop (tests use a loop with a manual clock); nullptr restores the default.
    static void setMain(RunLoop* loop);

    Clock& clock() { return *clock_; }
    const std::shared_ptr<Clock>& sharedClock() const { return clock_; }
    double now() const { return clock_->now(); }

    // Any thread. Jobs run in the order posted.
    void post(Job job);

    // Posts to a loop from any thread without holding the loop itself, so that a worker may outlive
    // the loop it reports to: once the loop is gone, post() drops the job and answers false.
    class Poster {
    public:
        Poster() = default;
        bool post(Job job) const;
        bool loopAlive() const;

    private:
        friend class RunLoop;
        struct Mailbox;
        explicit Poster(std::shared_ptr<Mailbox> box) : box_(std::move(box)) {}
        std::shared_ptr<Mailbox> box_;
    };
    Poster poster() const { return Poster(box_); }

    // Any thread: runs `job` on the loop and waits for it, but never longer than `timeoutSeconds` of
    // real time for the loop to start it, plus `graceSeconds` for a started job to finish. A job the
    // loop had not started in time never runs. Called on the loop's own thread, the job runs at once.
    Result<void, SyncPostError> postAndWait(Job job, double timeoutSeconds, double graceSeconds = 0);
    template <class T>
    Result<T, SyncPostError> postAndWait(std::function<T()> work, double timeoutSeconds, double graceSeconds = 0) {
        auto value = std::make_shared<std::optional<T>>();
        auto waited = postAndWait([work = std::move(work), value] { value->emplace(work()); }, timeoutSeconds,
                                  graceSeconds);
        if (!waited) return tl::unexpected(waited.error());
        return std::move(**value);
    }

    // Loop thread. Ids are never reused; 0 is never a valid id.
    uint64_t after(double delaySeconds, Job job);
    uint64_t every(double intervalSeconds, Job job);
    // A repeating timer whose ticks keep to a grid: tick k is due at the k-th whole multiple of the
    // interval on the loop's clock and fires at the first whole second at or after it. Every such
    // timer of the loop therefore fires in the same wake-up as the others due that second, so a
    // program with many slow periodic jobs wakes once a second at rest rather than once per timer.
    // The mean period stays the interval; one tick may come up to a second late. A period under a
    // second keeps to its own grid only.
    uint64_t everyAligned(double intervalSeconds, Job job);
    void cancel(uint64_t timerId);
    bool isScheduled(uint64_t timerId) const;
    size_t timerCount() const { return timers_.size(); }

    uint64_t watch(int fd, unsigned events, WatchCallback callback);
    void updateWatch(uint64_t watchId, unsigned events);
    void unwatch(uint64_t watchId);

    // Runs until stop() is called (from any thread, or from a job).
    void run();
    void stop();
    bool running() const { return running_; }
    // Whether stop() was called and the loop has not yet returned from run().
    bool stopRequested() const { return stopRequested_; }

    // One turn: runs posted jobs and due timers, then waits at most maxWaitSeconds for descriptors
    // or posts and serves them. A job, timer or watch may run turns of its own (a modal session).
    void runOnce(double maxWaitSeconds);
    // Runs everything that is ready now without waiting, until nothing more is ready.
    void drain();
    // Manual clock only: moves time forward by `seconds`, firing due timers in due order, each
    // with the clock set to its due time.
    void advance(double seconds);

    // True on the thread that last ran the loop, and on any thread before the loop first ran.
    bool isLoopThread() const;

private:
    struct Timer {
        double due = 0;
        double interval = 0;  // 0: one-shot
        uint64_t order = 0;
        std::shared_ptr<Job> job;
        // Aligned timers: the tick's place on the interval's grid, which `due` rounds up.
        bool aligned = false;
        double nominal = 0;
    };
    struct Watch {
        int fd = -1;
        unsigned events = 0;
        std::shared_ptr<WatchCallback> callback;
    };

    bool runPosted();
    bool fireOneDueTimer(double now);
    bool fireDueTimers();
    void pollDescriptors(int timeoutMs);
    void schedule(uint64_t id, Timer timer);
    uint64_t repeating(double intervalSeconds, Job job, bool aligned);
    void bindThread();

    bool ranOnThisThread() const;

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Poster::Mailbox> box_;
    std::map<std::pair<double, uint64_t>, uint64_t> queue_;  // (due, order) -> timer id
    std::unordered_map<uint64_t, Timer> timers_;
    std::map<uint64_t, Watch> watches_;
    uint64_t nextId_ = 1;
    uint64_t nextOrder_ = 1;
    bool running_ = false;
    uint64_t turns_ = 0;  // runOnce calls so far, nested ones included
    std::deque<Job> batch_;  // posted jobs taken from the mailbox and not yet run
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::thread::id> thread_{};
};

}  // namespace vorn
