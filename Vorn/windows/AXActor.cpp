/*
 * Collects frame writes in a map shared with a serial queue and performs them there in batches.
 * setFrame merges a request into the map and queues a flush if none is waiting; flush takes the
 * whole map, writes each window and records how long it took, for takeLatencyLine to report.
 * Destruction hands the queue to a detached thread, and a global count of such threads lets the
 * program wait for them on exit.
 */
#include "Vorn/windows/AXActor.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace vorn {
namespace {

std::atomic<int> ending{0};
std::mutex endingMutex;
std::condition_variable endingDone;

}  // namespace

AXActor::AXActor(pid_t processId, std::string appName, RunLoop& results)
    : pid(processId),
      name(std::move(appName)),
      state_(std::make_shared<State>()),
      queue_(std::make_unique<SerialQueue>("vorn.ax." + std::to_string(processId), results)) {
    state_->clock = results.sharedClock();
}

AXActor::~AXActor() {
    // The queue's destructor runs what is still queued and joins its thread; a hung application may
    // keep it for its messaging time-outs, so that wait happens on a thread of its own.
    ++ending;
    std::thread([queue = std::move(queue_)]() mutable {
        queue.reset();
        // The count drops under the mutex so that it cannot reach zero between a waiter's test and
        // its sleep, which would lose the wake-up.
        std::lock_guard guard(endingMutex);
        --ending;
        endingDone.notify_all();
    }).detach();
}

int AXActor::queuesEnding() { return ending.load(); }

bool AXActor::waitForEndingQueues(double seconds) {
    std::unique_lock lock(endingMutex);
    return endingDone.wait_for(lock, std::chrono::duration<double>(seconds), [] { return ending.load() == 0; });
}

void AXActor::write(std::function<void()> work) {
    if (work) queue_->async(std::move(work));
}

void AXActor::setFrame(WindowID id, AXUIElementRef element, std::optional<CGPoint> position, std::optional<CGSize> size) {
    bool wasScheduled = false;
    {
        std::lock_guard guard(state_->lock);
        // An existing entry is left as it is and only its given parts are overwritten: position
        // (10, 20), then size 800x600, then position (30, 40) end as one entry with (30, 40) and
        // 800x600.
        auto [it, fresh] = state_->pending.try_emplace(id, PendingWrite{std::move(element), std::nullopt, std::nullopt});
        (void)fresh;
        if (position) it->second.position = position;
        if (size) it->second.size = size;
        wasScheduled = state_->flushScheduled;
        state_->flushScheduled = true;
    }
    // The task captures the shared state, not the actor, so it can still run after the actor is
    // destroyed.
    if (!wasScheduled) queue_->async([state = state_] { flush(*state); });
}

void AXActor::flush(State& state) {
    std::map<WindowID, PendingWrite> taken;
    {
        std::lock_guard guard(state.lock);
        // Emptying the map and clearing the flag under one lock means a request that arrives
        // during the writes below lands in the fresh map and schedules its own flush.
        taken.swap(state.pending);
        state.flushScheduled = false;
    }
    for (auto& [id, write] : taken) {
        (void)id;
        double start = state.clock->now();
        // Size first: a window moved to a spot where its old size does not fit could be pushed back.
        if (write.size) AXUIElementSetAttributeValue(write.element, "AXSize", AXValueCreate(*write.size));
        if (write.position) AXUIElementSetAttributeValue(write.element, "AXPosition", AXValueCreate(*write.position));
        double took = state.clock->now() - start;
        std::lock_guard guard(state.latencyLock);
        state.latency.record(took);
    }
}

std::optional<std::string> AXActor::takeLatencyLine() {
    std::vector<double> samples;
    {
        std::lock_guard guard(state_->latencyLock);
        samples = state_->latency.take();
    }
    return LatencySamples::line(name, std::move(samples));
}

size_t AXActor::latencySampleCount() const {
    std::lock_guard guard(state_->latencyLock);
    return state_->latency.size();
}

}  // namespace vorn
