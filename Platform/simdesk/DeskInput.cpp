/*
 * Carries an injected event from post() to a sink in two hops: a serial queue runs the taps, the
 * hot keys and the window table's routing, then a main-loop job calls the sink. Each stage can end
 * the event's way. A counter of events still under way goes up in post() and down on the main
 * loop, and the jobs given to whenDelivered() run when it reaches zero.
 */
#include "Platform/simdesk/DeskInput.h"

#include <algorithm>

#include "Platform/desk/EventTap.h"
#include "Platform/desk/RunLoopSource.h"
#include "Platform/desk/TapChain.h"
#include "Platform/simdesk/DeskEventKinds.h"
#include "Platform/simdesk/DeskHotKeys.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

DeskInput::~DeskInput() {
    // The queue is moved out first so that queueMutex_ is not held while the remaining jobs
    // finish; a job that takes that lock would otherwise block the destructor for good.
    std::unique_ptr<SerialQueue> queue;
    {
        std::lock_guard lock(queueMutex_);
        queue = std::move(queue_);
    }
    queue.reset();  // finishes routing before the state goes
}

void DeskInput::addTap(const std::shared_ptr<EventTap>& tap, bool head) {
    std::lock_guard lock(tapsMutex_);
    if (head) taps_.insert(taps_.begin(), tap);
    else taps_.push_back(tap);
}

void DeskInput::setOwnSink(std::function<void(const DeskEvent&)> sink) {
    std::lock_guard lock(sinksMutex_);
    ownSink_ = std::move(sink);
}

void DeskInput::setForeignSink(std::function<void(const DeskEvent&)> sink) {
    std::lock_guard lock(sinksMutex_);
    foreignSink_ = std::move(sink);
}

void DeskInput::post(const CGEventRef& given) {
    if (!given) return;
    // Routing works on a copy, so the caller may change or reuse its event at once.
    auto event = CGEventCreateCopy(given);
    table_.noteInput(*event);
    std::lock_guard lock(queueMutex_);
    if (!queue_) queue_ = std::make_unique<SerialQueue>("vorn.windowserver", table_.main);
    // Counted before the job is queued, so whenDelivered() cannot see zero while this event is
    // under way.
    ++onTheirWay_;
    std::weak_ptr<const void> life = table_.life();
    queue_->async([this, event, life] {
        route(event);
        // Posted after the sink's job, if routing gave it one: it runs once the sink has the event.
        table_.main.post([this, life] {
            auto alive = life.lock();
            if (!alive) return;
            --onTheirWay_;
            runAfterDelivery();
        });
    });
}

void DeskInput::whenDelivered(std::function<void()> then) {
    if (!then) return;
    afterDelivery_.push_back(std::move(then));
    runAfterDelivery();
}

void DeskInput::runAfterDelivery() {
    // One at a time: a job may post input of its own, which the jobs after it wait for in turn.
    while (onTheirWay_.load() == 0 && !afterDelivery_.empty()) {
        // The job leaves the deque before it runs, because it may call whenDelivered() or post()
        // itself. With A and B waiting, if A posts an event the count becomes 1 and the loop
        // stops; B runs once that event has been counted down.
        auto job = std::move(afterDelivery_.front());
        afterDelivery_.pop_front();
        job();
    }
}

void DeskInput::disableTapsForUserInput() {
    std::vector<std::shared_ptr<EventTap>> active;
    {
        std::lock_guard lock(tapsMutex_);
        // Listen-only taps are left enabled and get no notice.
        for (auto& w : taps_)
            if (auto t = w.lock(); t && t->valid && t->enabled && !t->listenOnly) active.push_back(t);
    }
    for (auto& tap : active) {
        tap->enabled = false;
        auto notice = CGEventCreate(kCGEventTapDisabledByUserInput);
        tap->source->deliver([tap, notice] {
            if (tap->valid) tap->callback(tap.get(), notice->type, notice, tap->userInfo);
        });
    }
}

void DeskInput::waitRouted() {
    // The lock is dropped before waiting, so a job being routed can still post. Without a queue
    // nothing was posted and there is nothing to wait for. Sink calls may still be pending on the
    // main loop afterwards.
    SerialQueue* queue;
    {
        std::lock_guard lock(queueMutex_);
        queue = queue_.get();
    }
    if (queue) queue->waitIdle();
}

void DeskInput::route(CGEventRef event) {
    if (!runTaps(event)) return;
    if (hotKeys_.fire(event)) return;
    deliverToSinks(event, table_.routeToApplications(event));
}

// False when a tap swallowed the event.
bool DeskInput::runTaps(CGEventRef& event) {
    // Strong references keep the taps alive through the run, and the callbacks run without
    // tapsMutex_, so one may add a tap.
    std::vector<std::shared_ptr<EventTap>> chain;
    {
        std::lock_guard lock(tapsMutex_);
        taps_.erase(std::remove_if(taps_.begin(), taps_.end(), [](const std::weak_ptr<EventTap>& w) {
                                   auto t = w.lock();
                                   return !t || !t->valid.load();
                               }),
                    taps_.end());
        for (auto& w : taps_)
            if (auto t = w.lock()) chain.push_back(t);
    }
    return TapChain::run(chain, event, table_.desk.tapTimeout());
}

void DeskInput::deliverToSinks(const CGEventRef& event, bool toSelf) {
    auto ns = DeskEvent::fromCGEvent(event);
    if (!ns) return;
    std::weak_ptr<const void> life = table_.life();
    DeskEvent e = *ns;
    table_.main.post([this, life, e, toSelf] {
        auto alive = life.lock();
        if (!alive) return;
        // The sink is picked when the job runs, not when the event was routed, and is called
        // outside the lock so that it may replace itself.
        std::function<void(const DeskEvent&)> sink;
        {
            std::lock_guard lock(sinksMutex_);
            sink = toSelf ? ownSink_ : foreignSink_;
        }
        // Key events of other applications are seen only with the Accessibility grant.
        if (!toSelf && deskevents::isKey(e.type()) && !table_.desk.trusted()) return;
        if (sink) sink(e);
    });
}

}  // namespace vorn
