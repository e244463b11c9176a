#include "Platform/core/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "Platform/core/RunLoopWaits.h"
#include "Platform/core/ThreadCheck.h"

namespace vorn {

namespace {
RunLoop* gInstalledMain = nullptr;
}

// What a loop tells of its waits (RunLoopWaits.h): the loop runs the observers and shows the wait it
// is in; the handles find it by the loop in the registry below, which the loop joins when it is made.
struct RunLoopWaitState {
    std::atomic<uint64_t> waiting{0};
    // Loop thread only.
    std::map<uint64_t, std::shared_ptr<RunLoopWaits::Observer>> observers;
    uint64_t nextId = 1;
    uint64_t waits = 0;   // waits announced so far
    uint64_t coming = 0;  // the wait the next poll makes; 0: a look without waiting
};

namespace {

struct WaitRegistry {
    std::mutex mutex;
    std::unordered_map<const RunLoop*, std::shared_ptr<RunLoopWaitState>> loops;
};

WaitRegistry& waitRegistry() {
    static WaitRegistry registry;
    return registry;
}

// Runs the observers of a wait about to be made; its number, and whether any observer ran.
uint64_t announceWait(RunLoopWaitState& state, bool& observed) {
    const uint64_t wait = ++state.waits;
    observed = !state.observers.empty();
    if (!observed) return wait;
    // Held by the call, so an observer may remove itself or another.
    std::vector<std::shared_ptr<RunLoopWaits::Observer>> observers;
    for (auto& [id, o] : state.observers) observers.push_back(o);
    for (auto& o : observers)
        if (*o) (*o)(wait);
    return wait;
}

}  // namespace

// The posting side of a loop, shared with its Posters. The loop closes it when it goes; a post to a
// closed mailbox is refused instead of touching a loop that no longer exists.
struct RunLoop::Poster::Mailbox {
    std::mutex mutex;
    std::deque<Job> posted;
    bool closed = false;
    // The wake descriptor was written since the loop last took the posted jobs: later posts need
    // not write it again, so a burst of posts costs one wake-up.
    bool signalled = false;
    // The thread inside run(), which looks at the posted jobs before every wait: its own posts need
    // no wake-up.
    std::atomic<std::thread::id> running{};
    int wakeFd = -1;
    std::shared_ptr<RunLoopWaitState> waits = std::make_shared<RunLoopWaitState>();

    ~Mailbox() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    bool post(Job job) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (closed) return false;
            posted.push_back(std::move(job));
            if (running.load(std::memory_order_relaxed) == std::this_thread::get_id()) return true;
            wake = !signalled;
            signalled = true;
        }
        // Written after the lock is let go, so that the woken loop does not find it still held.
        if (wake) {
            uint64_t one = 1;
            ssize_t n = ::write(wakeFd, &one, sizeof one);
            (void)n;  // a full counter still wakes the loop
        }
        return true;
    }
};

bool RunLoop::Poster::post(Job job) const { return box_ && box_->post(std::move(job)); }

bool RunLoop::Poster::loopAlive() const {
    if (!box_) return false;
    std::lock_guard<std::mutex> lock(box_->mutex);
    return !box_->closed;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : realClock()), box_(std::make_shared<Poster::Mailbox>()) {
    box_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (box_->wakeFd < 0) throw std::runtime_error("run loop: eventfd failed");
    WaitRegistry& registry = waitRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.loops[this] = box_->waits;
}

RunLoop::~RunLoop() {
    if (gInstalledMain == this) gInstalledMain = nullptr;
    {
        WaitRegistry& registry = waitRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.loops.erase(this);
    }
    std::deque<Job> leftover;
    {
        std::lock_guard<std::mutex> lock(box_->mutex);
        box_->closed = true;
        leftover.swap(box_->posted);
    }
    // Jobs that never ran are destroyed here, on the loop's side, not on whichever poster goes last.
}

RunLoop& RunLoop::main() {
    if (gInstalledMain) return *gInstalledMain;
    static RunLoop defaultMain;
    return defaultMain;
}

void RunLoop::setMain(RunLoop* loop) { gInstalledMain = loop; }

bool RunLoop::isLoopThread() const {
    auto id = thread_.load();
    return id == std::thread::id{} || id == std::this_thread::get_id();
}

bool RunLoop::ranOnThisThread() const { return thread_.load() == std::this_thread::get_id(); }

void RunLoop::bindThread() { thread_.store(std::this_thread::get_id()); }

void RunLoop::post(Job job) { box_->post(std::move(job)); }

namespace {
// What the waiting thread and the posted job share. Whether the job runs is decided once, under the
// lock, by whichever side first finds it pending: the loop starts it or the waiter abandons it.
struct SyncPost {
    enum class Phase { pending, running, abandoned, done };
    std::mutex mutex;
    std::condition_variable changed;
    Phase phase = Phase::pending;
};
}  // namespace

Result<void, SyncPostError> RunLoop::postAndWait(Job job, double timeoutSeconds, double graceSeconds) {
    if (ranOnThisThread()) {
        // The loop cannot start a job while its own thread waits for it.
        if (job) job();
        return {};
    }
    auto shared = std::make_shared<SyncPost>();
    bool posted = box_->post([shared, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->phase != SyncPost::Phase::pending) return;  // the waiter gave up on it
            shared->phase = SyncPost::Phase::running;
        }
        shared->changed.notify_all();
        if (job) job();
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->phase = SyncPost::Phase::done;
        }
        shared->changed.notify_all();
    });
    if (!posted) return unexpected(SyncPostError::notRun);
    auto seconds = [](double s) {
        if (!std::isfinite(s) || s < 0) s = 0;
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::min(s, 86400.0)));
    };
    std::unique_lock<std::mutex> lock(shared->mutex);
    auto started = [&] { return shared->phase != SyncPost::Phase::pending; };
    if (!shared->changed.wait_for(lock, seconds(timeoutSeconds), started)) {
        shared->phase = SyncPost::Phase::abandoned;
        return unexpected(SyncPostError::notRun);
    }
    auto finished = [&] { return shared->phase == SyncPost::Phase::done; };
    if (!shared->changed.wait_for(lock, seconds(graceSeconds), finished)) return unexpected(SyncPostError::stillRunning);
    return {};
}

void RunLoop::schedule(uint64_t id, Timer timer) {
    timer.order = nextOrder_++;
    queue_.emplace(std::make_pair(timer.due, timer.order), id);
    timers_[id] = std::move(timer);
}

uint64_t RunLoop::after(double delaySeconds, Job job) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::after");
    if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
    uint64_t id = nextId_++;
    schedule(id, Timer{now() + delaySeconds, 0, 0, std::make_shared<Job>(std::move(job))});
    return id;
}

uint64_t RunLoop::every(double intervalSeconds, Job job) { return repeating(intervalSeconds, std::move(job), false); }

uint64_t RunLoop::everyAligned(double intervalSeconds, Job job) {
    return repeating(intervalSeconds, std::move(job), true);
}

namespace {

// Aligned ticks of a second or more fire on whole seconds (the small slack keeps a grid point that
// rounding put a hair above a whole second from waiting for the next one); shorter ones on their grid.
double alignedDue(double nominal, double interval) { return interval < 1 ? nominal : std::ceil(nominal - 1e-6); }

// The first point of the interval's grid after `t`.
double nextOnGrid(double t, double interval) { return (std::floor(t / interval + 1e-9) + 1) * interval; }

}  // namespace

uint64_t RunLoop::repeating(double intervalSeconds, Job job, bool aligned) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::every");
    // A repeating timer of zero or negative period would spin; the shortest period is one millisecond.
    if (!std::isfinite(intervalSeconds) || intervalSeconds < 0.001) intervalSeconds = 0.001;
    uint64_t id = nextId_++;
    Timer timer{now() + intervalSeconds, intervalSeconds, 0, std::make_shared<Job>(std::move(job))};
    if (aligned) {
        timer.aligned = true;
        timer.nominal = nextOnGrid(now(), intervalSeconds);
        timer.due = alignedDue(timer.nominal, intervalSeconds);
    }
    schedule(id, std::move(timer));
    return id;
}

void RunLoop::cancel(uint64_t timerId) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::cancel");
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return;
    queue_.erase(std::make_pair(it->second.due, it->second.order));
    timers_.erase(it);
}

bool RunLoop::isScheduled(uint64_t timerId) const { return timers_.count(timerId) != 0; }

uint64_t RunLoop::watch(int fd, unsigned events, WatchCallback callback) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::watch");
    uint64_t id = nextId_++;
    watches_[id] = Watch{fd, events, std::make_shared<WatchCallback>(std::move(callback))};
    return id;
}

void RunLoop::updateWatch(uint64_t watchId, unsigned events) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::updateWatch");
    auto it = watches_.find(watchId);
    if (it != watches_.end()) it->second.events = events;
}

void RunLoop::unwatch(uint64_t watchId) {
    VORN_ASSERT_LOOP_THREAD(*this, "RunLoop::unwatch");
    watches_.erase(watchId);
}

bool RunLoop::runPosted() {
    {
        std::lock_guard<std::mutex> lock(box_->mutex);
        for (auto& job : box_->posted) batch_.push_back(std::move(job));
        box_->posted.clear();
        // The descriptor itself is read only when poll finds it readable.
        box_->signalled = false;
    }
    // Jobs are taken from the loop's batch one at a time, so a job that runs turns of its own (a
    // modal alert) lets the jobs after it run inside those turns, in order. Jobs posted while these
    // run wait for the next turn.
    size_t budget = batch_.size();
    bool any = false;
    while (budget-- > 0 && !batch_.empty()) {
        Job job = std::move(batch_.front());
        batch_.pop_front();
        any = true;
        if (job) job();
    }
    return any;
}

bool RunLoop::fireOneDueTimer(double t) {
    if (queue_.empty()) return false;
    auto first = queue_.begin();
    if (first->first.first > t) return false;
    uint64_t id = first->second;
    queue_.erase(first);
    auto it = timers_.find(id);
    if (it == timers_.end()) return true;
    auto job = it->second.job;
    if (it->second.interval > 0) {
        Timer next = it->second;
        if (next.aligned) {
            next.nominal += next.interval;
            if (alignedDue(next.nominal, next.interval) <= t) next.nominal = nextOnGrid(t, next.interval);
            next.due = alignedDue(next.nominal, next.interval);
        } else {
            next.due += next.interval;
            // A loop that fell far behind does not fire a burst of catch-up ticks.
            if (next.due <= t) next.due = t + next.interval;
        }
        timers_.erase(it);
        schedule(id, std::move(next));
    } else {
        timers_.erase(it);
    }
    if (job && *job) (*job)();
    return true;
}

bool RunLoop::fireDueTimers() {
    // Timers that come due while these run wait for the next turn, so a zero-delay timer that
    // re-arms itself cannot starve the loop.
    double t = now();
    size_t budget = queue_.size();
    bool any = false;
    while (budget-- > 0 && fireOneDueTimer(t)) any = true;
    return any;
}

void RunLoop::pollDescriptors(int timeoutMs) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    fds.push_back(pollfd{box_->wakeFd, POLLIN, 0});
    ids.push_back(0);
    for (auto& [id, w] : watches_) {
        short ev = 0;
        if (w.events & Readable) ev |= POLLIN;
        if (w.events & Writable) ev |= POLLOUT;
        fds.push_back(pollfd{w.fd, ev, 0});
        ids.push_back(id);
    }
    RunLoopWaitState& waits = *box_->waits;
    waits.waiting.store(waits.coming);
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    // Cleared before anything of the new turn runs: from here on what the observers published may no
    // longer hold.
    waits.waiting.store(0);
    waits.coming = 0;
    if (n <= 0) return;
    if (fds[0].revents) {
        // One read empties the counter, however many posts it counts.
        uint64_t counter;
        ssize_t got = ::read(box_->wakeFd, &counter, sizeof counter);
        (void)got;
    }
    const uint64_t turn = turns_;
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        auto it = watches_.find(ids[i]);
        if (it == watches_.end()) continue;  // removed by an earlier callback of this turn
        if (turns_ != turn) {
            // An earlier callback ran turns of its own (a modal alert waiting for its answer): what
            // this poll saw may have been served meanwhile, so the descriptor is asked again.
            fds[i].revents = 0;
            if (::poll(&fds[i], 1, 0) <= 0 || !fds[i].revents) continue;
        }
        unsigned events = 0;
        if (fds[i].revents & POLLIN) events |= Readable;
        if (fds[i].revents & POLLOUT) events |= Writable;
        if (fds[i].revents & POLLHUP) events |= Hangup;
        if (fds[i].revents & (POLLERR | POLLNVAL)) events |= Error;
        auto cb = it->second.callback;
        if (cb && *cb) (*cb)(events);
    }
}

void RunLoop::runOnce(double maxWaitSeconds) {
    bindThread();
    ++turns_;
    runPosted();
    fireDueTimers();
    {
        std::lock_guard<std::mutex> lock(box_->mutex);
        if (!box_->posted.empty() || !batch_.empty()) maxWaitSeconds = 0;
    }
    if (stopRequested_) maxWaitSeconds = 0;
    double wait = std::max(0.0, maxWaitSeconds);
    if (!clock_->isManual() && !queue_.empty()) {
        wait = std::min(wait, std::max(0.0, queue_.begin()->first.first - now()));
    }
    int ms = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
    if (ms > 0) {
        bool observed = false;
        const uint64_t coming = announceWait(*box_->waits, observed);
        bool posted = false;
        if (observed) {
            std::lock_guard<std::mutex> lock(box_->mutex);
            posted = !box_->posted.empty();
        }
        // Work an observer posted runs now, instead of the wait.
        if (posted) ms = 0;
        else box_->waits->coming = coming;
    }
    pollDescriptors(ms);
    runPosted();
    fireDueTimers();
}

void RunLoop::drain() {
    bindThread();
    for (int rounds = 0; rounds < 100000; ++rounds) {
        bool any = runPosted();
        any = fireDueTimers() || any;
        pollDescriptors(0);
        any = runPosted() || any;
        if (!any) break;
    }
}

void RunLoop::advance(double seconds) {
    auto* manual = dynamic_cast<ManualClock*>(clock_.get());
    if (!manual) throw std::logic_error("run loop: advance() needs a manual clock");
    bindThread();
    drain();
    double target = manual->now() + std::max(0.0, seconds);
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        manual->set(queue_.begin()->first.first);
        fireOneDueTimer(manual->now());
        drain();
    }
    manual->set(target);
    drain();
}

void RunLoop::run() {
    bindThread();
    running_ = true;
    stopRequested_ = false;
    const auto outer = box_->running.exchange(std::this_thread::get_id());
    while (!stopRequested_) runOnce(clock_->isManual() ? 0.25 : 3600.0);
    box_->running = outer;
    running_ = false;
    stopRequested_ = false;
}

void RunLoop::stop() {
    stopRequested_ = true;
    post(nullptr);
}

RunLoopWaits::RunLoopWaits(const RunLoop& loop) {
    WaitRegistry& registry = waitRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.loops.find(&loop);
    state_ = found != registry.loops.end() ? found->second : std::make_shared<RunLoopWaitState>();
}

uint64_t RunLoopWaits::addBeforeWaiting(Observer observer) {
    const uint64_t id = state_->nextId++;
    state_->observers[id] = std::make_shared<Observer>(std::move(observer));
    return id;
}

void RunLoopWaits::removeBeforeWaiting(uint64_t observerId) { state_->observers.erase(observerId); }

uint64_t RunLoopWaits::waiting() const { return state_->waiting.load(); }

}  // namespace vorn
