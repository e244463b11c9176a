// Input on the desk: the device state an injected event changes at once, and the window server's
// routing of it on its own event thread — event taps first, then hot keys, then the application
// the event belongs to (a press on another application's window activates and focuses it; a drag
// of its title bar moves it, a drag of its bottom-right corner resizes it), then this application's
// own-event sink or its foreign-event sink.
#include <limits>

#include "Platform/simdesk/DeskInternals.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/TapChain.h"

namespace vorn {

namespace {

constexpr double kTitleBarHeight = 28;
constexpr double kResizeCorner = 12;

bool isMouseDown(CGEventType type) {
    return type == kCGEventLeftMouseDown || type == kCGEventRightMouseDown || type == kCGEventOtherMouseDown;
}
bool isMouseUp(CGEventType type) { return type == kCGEventLeftMouseUp || type == kCGEventRightMouseUp || type == kCGEventOtherMouseUp; }
bool isKey(CGEventType type) { return type == kCGEventKeyDown || type == kCGEventKeyUp || type == kCGEventFlagsChanged; }
bool isPointer(CGEventType type) {
    return isMouseDown(type) || isMouseUp(type) || type == kCGEventMouseMoved || type == kCGEventLeftMouseDragged ||
           type == kCGEventRightMouseDragged || type == kCGEventOtherMouseDragged;
}
CGMouseButton buttonOf(const CGEvent& event) {
    if (event.type == kCGEventLeftMouseDown || event.type == kCGEventLeftMouseUp) return kCGMouseButtonLeft;
    if (event.type == kCGEventRightMouseDown || event.type == kCGEventRightMouseUp) return kCGMouseButtonRight;
    auto it = event.integers.find(kCGMouseEventButtonNumber);
    return it == event.integers.end() ? kCGMouseButtonCenter : CGMouseButton(it->second);
}

}  // namespace

CGPoint Desk::mouseLocation() const {
    std::lock_guard lock(in_->mutex);
    return in_->mouse;
}

bool Desk::buttonState(CGMouseButton button) const {
    std::lock_guard lock(in_->mutex);
    return in_->buttons.count(button) > 0;
}

bool Desk::keyState(CGKeyCode key) const {
    std::lock_guard lock(in_->mutex);
    return in_->keys.count(key) > 0;
}

CGEventFlags Desk::flagsState() const {
    std::lock_guard lock(in_->mutex);
    return in_->flags;
}

double Desk::secondsSinceLastEvent(CGEventType type) const {
    std::lock_guard lock(in_->mutex);
    double last = -std::numeric_limits<double>::infinity();
    for (auto& [t, at] : in_->lastEventAt)
        if (type == kCGAnyInputEventType || t == type) last = std::max(last, at);
    if (last == -std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::max();
    return now() - last;
}

void Desk::setOwnEventSink(std::function<void(const DeskEvent&)> sink) {
    std::lock_guard lock(in_->sinksMutex);
    in_->ownSink = std::move(sink);
}

void Desk::setForeignEventSink(std::function<void(const DeskEvent&)> sink) {
    std::lock_guard lock(in_->sinksMutex);
    in_->foreignSink = std::move(sink);
}

void Desk::Internals::noteDeviceState(const CGEvent& event) {
    if (isPointer(event.type) || event.type == kCGEventScrollWheel) mouse = event.location;
    if (isMouseDown(event.type)) buttons.insert(buttonOf(event));
    if (isMouseUp(event.type)) buttons.erase(buttonOf(event));
    auto key = event.integers.find(kCGKeyboardEventKeycode);
    if (event.type == kCGEventKeyDown && key != event.integers.end()) keys.insert(CGKeyCode(key->second));
    if (event.type == kCGEventKeyUp && key != event.integers.end()) keys.erase(CGKeyCode(key->second));
    if (event.type == kCGEventFlagsChanged) flags = event.flags;
    lastEventAt[event.type] = desk.now();
}

void Desk::post(const CGEventRef& given) {
    if (!given) return;
    auto event = CGEventCreateCopy(given);
    {
        std::lock_guard lock(in_->mutex);
        if (!isPointer(event->type) && event->type != kCGEventScrollWheel && event->type < 64 &&
            event->location == CGPoint{})
            event->location = in_->mouse;
        // Key and mouse events carry the modifiers that are held.
        if (event->type != kCGEventFlagsChanged && event->flags == 0) event->flags = in_->flags;
        event->timestamp = now();
        in_->noteDeviceState(*event);
    }
    std::lock_guard lock(in_->eventQueueMutex);
    if (!in_->eventQueue) in_->eventQueue = std::make_unique<SerialQueue>("vorn.windowserver", main_);
    Internals* in = in_.get();
    ++in_->eventsOnTheirWay;
    std::weak_ptr<Desk> weak = weak_from_this();
    in_->eventQueue->async([in, event, weak] {
        in->route(event);
        // Posted after the sink's job, if routing gave it one: it runs once the sink has the event.
        in->desk.main_.post([weak] {
            auto d = weak.lock();
            if (!d) return;
            --d->in_->eventsOnTheirWay;
            d->in_->runAfterDelivery();
        });
    });
}

void Desk::whenEventsDelivered(std::function<void()> then) {
    if (!then) return;
    in_->afterDelivery.push_back(std::move(then));
    in_->runAfterDelivery();
}

void Desk::Internals::runAfterDelivery() {
    // One at a time: a job may post input of its own, which the jobs after it wait for in turn.
    while (eventsOnTheirWay.load() == 0 && !afterDelivery.empty()) {
        auto job = std::move(afterDelivery.front());
        afterDelivery.pop_front();
        job();
    }
}

void Desk::disableTapsForUserInput() {
    std::vector<std::shared_ptr<EventTap>> active;
    {
        std::lock_guard lock(in_->tapsMutex);
        for (auto& w : in_->taps)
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

void Desk::waitEventsRouted() {
    SerialQueue* queue;
    {
        std::lock_guard lock(in_->eventQueueMutex);
        queue = in_->eventQueue.get();
    }
    if (queue) queue->waitIdle();
}

void Desk::Internals::route(CGEventRef event) {
    if (!runTaps(event)) return;
    if (desk.hotKeys_->fire(event)) return;
    deliverToApplications(event);
}

// False when a tap swallowed the event.
bool Desk::Internals::runTaps(CGEventRef& event) {
    std::vector<std::shared_ptr<EventTap>> chain;
    {
        std::lock_guard lock(tapsMutex);
        taps.erase(std::remove_if(taps.begin(), taps.end(), [](const std::weak_ptr<EventTap>& w) {
                                  auto t = w.lock();
                                  return !t || !t->valid.load();
                              }),
                   taps.end());
        for (auto& w : taps)
            if (auto t = w.lock()) chain.push_back(t);
    }
    return TapChain::run(chain, event, desk.tapTimeout_.load());
}

void Desk::Internals::deliverToApplications(const CGEventRef& event) {
    Outbox out;
    bool toSelf = false;
    {
        std::lock_guard lock(mutex);
        auto under = topWindowAtLocked(event->location, std::nullopt);
        if (under) event->integers[kCGMouseEventWindowUnderMousePointer] = *under;
        if (isKey(event->type)) {
            toSelf = !frontmost || *frontmost == desk.selfPid_;
        } else {
            toSelf = under && windows.at(*under).own;
        }
        const CGEventType t = event->type;
        if (isMouseDown(t) && !under) {
            // A press on the bare desktop brings the Finder forward.
            for (pid_t pid : launchOrder)
                if (auto app = appLocked(pid); app && app->bundle == "com.apple.finder") activateLocked(pid, out);
        } else if (isMouseDown(t) && under && !windows.at(*under).own) {
            DeskWindow& w = windows.at(*under);
            // A press on another application's window brings it forward with its application.
            if (w.layer == 0) {
                activateLocked(w.pid, out);
                toFrontLocked(w.number);
                focusLocked(w.pid, w.number, out);
            }
            if (t == kCGEventLeftMouseDown && w.layer == 0 && !w.fullScreen) {
                CGPoint p = event->location;
                bool corner = p.x >= w.bounds.maxX() - kResizeCorner && p.y >= w.bounds.maxY() - kResizeCorner;
                bool title = p.y < w.bounds.minY() + kTitleBarHeight;
                if (corner || title) {
                    dragWindow = w.number;
                    dragResizes = corner;
                    dragLast = p;
                }
            }
        } else if (t == kCGEventLeftMouseDragged && dragWindow) {
            if (auto w = windowLocked(*dragWindow)) {
                double dx = event->location.x - dragLast.x, dy = event->location.y - dragLast.y;
                dragLast = event->location;
                CGRect f = w->bounds;
                if (dragResizes) {
                    f.size.width += dx;
                    f.size.height += dy;
                } else {
                    f.origin.x += dx;
                    f.origin.y += dy;
                }
                setFrameLocked(*w, clampFrameLocked(*w, f), out);
            }
        } else if (t == kCGEventLeftMouseUp) {
            dragWindow.reset();
        }
    }
    send(out);
    deliverToSinks(event, toSelf);
}

void Desk::Internals::deliverToSinks(const CGEventRef& event, bool toSelf) {
    auto ns = DeskEvent::fromCGEvent(event);
    if (!ns) return;
    std::weak_ptr<Desk> weak = desk.weak_from_this();
    DeskEvent e = *ns;
    desk.main_.post([weak, e, toSelf] {
        auto d = weak.lock();
        if (!d) return;
        std::function<void(const DeskEvent&)> sink;
        {
            std::lock_guard lock(d->in_->sinksMutex);
            sink = toSelf ? d->in_->ownSink : d->in_->foreignSink;
        }
        // Key events of other applications are seen only with the Accessibility grant.
        if (!toSelf && isKey(e.type()) && !d->trusted()) return;
        if (sink) sink(e);
    });
}

}  // namespace vorn
