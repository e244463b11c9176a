#include "Platform/core/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace vorn {

namespace {
RunLoop* gInstalledMain = nullptr;
}

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(clock ? std::move(clock) : realClock()) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw std::runtime_error("run loop: eventfd failed");
}

RunLoop::~RunLoop() {
    if (gInstalledMain == this) gInstalledMain = nullptr;
    if (wakeFd_ >= 0) ::close(wakeFd_);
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

void RunLoop::bindThread() { thread_.store(std::this_thread::get_id()); }

void RunLoop::post(Job job) {
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        posted_.push_back(std::move(job));
    }
    uint64_t one = 1;
    ssize_t n = ::write(wakeFd_, &one, sizeof one);
    (void)n;  // a full counter still wakes the loop
}

void RunLoop::schedule(uint64_t id, Timer timer) {
    timer.order = nextOrder_++;
    queue_.emplace(std::make_pair(timer.due, timer.order), id);
    timers_[id] = std::move(timer);
}

uint64_t RunLoop::after(double delaySeconds, Job job) {
    if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
    uint64_t id = nextId_++;
    schedule(id, Timer{now() + delaySeconds, 0, 0, std::make_shared<Job>(std::move(job))});
    return id;
}

uint64_t RunLoop::every(double intervalSeconds, Job job) {
    // A repeating timer of zero or negative period would spin; the shortest period is one millisecond.
    if (!std::isfinite(intervalSeconds) || intervalSeconds < 0.001) intervalSeconds = 0.001;
    uint64_t id = nextId_++;
    schedule(id, Timer{now() + intervalSeconds, intervalSeconds, 0, std::make_shared<Job>(std::move(job))});
    return id;
}

void RunLoop::cancel(uint64_t timerId) {
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return;
    queue_.erase(std::make_pair(it->second.due, it->second.order));
    timers_.erase(it);
}

bool RunLoop::isScheduled(uint64_t timerId) const { return timers_.count(timerId) != 0; }

uint64_t RunLoop::watch(int fd, unsigned events, WatchCallback callback) {
    uint64_t id = nextId_++;
    watches_[id] = Watch{fd, events, std::make_shared<WatchCallback>(std::move(callback))};
    return id;
}

void RunLoop::updateWatch(uint64_t watchId, unsigned events) {
    auto it = watches_.find(watchId);
    if (it != watches_.end()) it->second.events = events;
}

void RunLoop::unwatch(uint64_t watchId) { watches_.erase(watchId); }

bool RunLoop::runPosted() {
    std::deque<Job> jobs;
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        jobs.swap(posted_);
    }
    uint64_t counter;
    while (::read(wakeFd_, &counter, sizeof counter) > 0) {
    }
    for (auto& job : jobs) {
        if (job) job();
    }
    return !jobs.empty();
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
        next.due += next.interval;
        // A loop that fell far behind does not fire a burst of catch-up ticks.
        if (next.due <= t) next.due = t + next.interval;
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
    fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    ids.push_back(0);
    for (auto& [id, w] : watches_) {
        short ev = 0;
        if (w.events & Readable) ev |= POLLIN;
        if (w.events & Writable) ev |= POLLOUT;
        fds.push_back(pollfd{w.fd, ev, 0});
        ids.push_back(id);
    }
    int n = ::poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0) return;
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        auto it = watches_.find(ids[i]);
        if (it == watches_.end()) continue;  // removed by an earlier callback of this turn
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
    runPosted();
    fireDueTimers();
    {
        std::lock_guard<std::mutex> lock(postedMutex_);
        if (!posted_.empty()) maxWaitSeconds = 0;
    }
    if (stopRequested_) maxWaitSeconds = 0;
    double wait = std::max(0.0, maxWaitSeconds);
    if (!clock_->isManual() && !queue_.empty()) {
        wait = std::min(wait, std::max(0.0, queue_.begin()->first.first - now()));
    }
    int ms = static_cast<int>(std::ceil(std::min(wait, 3600.0) * 1000.0));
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
    while (!stopRequested_) runOnce(clock_->isManual() ? 0.25 : 3600.0);
    running_ = false;
    stopRequested_ = false;
}

void RunLoop::stop() {
    stopRequested_ = true;
    post(nullptr);
}

}  // namespace vorn
