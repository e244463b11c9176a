// The simulated desk's answers to the window-system questions that the Mac-named functions ask, and
// the input it takes as the hardware would.
#include <algorithm>
#include <limits>

#include "Platform/desk/AXObserver.h"
#include "Platform/simdesk/DeskInput.h"
#include "Platform/simdesk/DeskWindowTable.h"

namespace vorn {

// The displays and their visible frames are read under one hold of the lock, so each pair
// describes the same arrangement, menu bar and Dock.
std::vector<WindowSystemDisplay> Desk::displaysWithVisibleFrames() const {
    std::lock_guard lock(table_->mutex);
    std::vector<WindowSystemDisplay> out;
    for (auto& d : table_->displays) out.push_back({d, table_->visibleLocked(d)});
    return out;
}

std::optional<uint64_t> Desk::displaysGeneration() const {
    std::lock_guard lock(table_->mutex);
    return table_->displaysGeneration;
}

std::vector<NSRunningApplicationRef> Desk::runningApplications() const {
    std::lock_guard lock(table_->mutex);
    std::vector<NSRunningApplicationRef> out;
    // A pid whose application has terminated is passed over, which also means no null reference
    // gets into the list.
    for (pid_t pid : table_->launchOrder)
        if (table_->appLocked(pid)) out.push_back(table_->runningLocked(pid));
    return out;
}

// The check for a running application has to come first, because runningLocked also describes
// applications that have terminated.
NSRunningApplicationRef Desk::runningApplication(pid_t pid) const {
    std::lock_guard lock(table_->mutex);
    if (!table_->appLocked(pid)) return nullptr;
    return table_->runningLocked(pid);
}

// Null when nothing is in front, and also when the pid still recorded as frontmost belongs to an
// application that has terminated.
NSRunningApplicationRef Desk::frontmostApplication() const {
    std::lock_guard lock(table_->mutex);
    if (!table_->frontmost || !table_->appLocked(*table_->frontmost)) return nullptr;
    return table_->runningLocked(*table_->frontmost);
}

std::vector<WindowListEntry> Desk::windowList() const {
    std::vector<WindowListEntry> out;
    windowList(out);
    return out;
}

void Desk::windowList(std::vector<WindowListEntry>& into) const {
    std::lock_guard lock(table_->mutex);
    std::vector<uint32_t> order = table_->order;
    // A copy is sorted, so the desk's own order stays as it was. The sort must be stable to keep
    // front to back within a layer: window 1 on layer 0, 2 on layer 3 and 3 on layer 0 come out as
    // 2, 1, 3.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return table_->windows.at(a).layer > table_->windows.at(b).layer; });
    // Entries already there are written over, so their texts keep their storage.
    into.resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const DeskWindow& w = table_->windows.at(order[k]);
        WindowListEntry& e = into[k];
        e.number = w.number;
        e.pid = w.pid;
        e.layer = w.layer;
        e.bounds = w.bounds;
        e.alpha = w.alpha;
        e.title.assign(w.title);
        // The name is looked up without regard to termination, so windows of an application that
        // has ended still carry it. An owner that is no application gets an empty name, and
        // clearing matters because the entry may hold the text of an earlier list.
        if (auto app = table_->apps.find(w.pid); app != table_->apps.end()) e.ownerName.assign(app->second.name);
        else e.ownerName.clear();
        e.onScreen = table_->onScreenLocked(w);
        e.desktop = w.desktop;
    }
}

// Follows the frontmost application to its focused window and that window's bounds, and answers
// nothing as soon as one link is missing.
std::optional<CGRect> Desk::focusedWindowFrame() const {
    std::lock_guard lock(table_->mutex);
    if (!table_->frontmost) return std::nullopt;
    auto app = table_->apps.find(*table_->frontmost);
    if (app == table_->apps.end() || !app->second.focusedWindow) return std::nullopt;
    auto w = table_->windows.find(*app->second.focusedWindow);
    if (w == table_->windows.end()) return std::nullopt;
    return w->second.bounds;
}

void Desk::addObserver(const std::shared_ptr<AXObserver>& observer) { table_->notifier.add(observer); }

bool Desk::requestMicrophone() {
    countMicrophoneRequest();
    Microphone expected = Microphone::notDetermined;
    // Only the first request settles the permission: the exchange succeeds while it is still
    // undetermined, and later requests leave the earlier answer in place. Each request is counted,
    // whatever the answer.
    microphone_.compare_exchange_strong(expected, microphoneGrant_ ? Microphone::authorized : Microphone::denied);
    return microphone_ == Microphone::authorized;
}

// ---- Input: the devices' state, and routing (DeskInput).

CGPoint Desk::mouseLocation() const {
    std::lock_guard lock(table_->mutex);
    return table_->mouse;
}

bool Desk::buttonState(CGMouseButton button) const {
    std::lock_guard lock(table_->mutex);
    return table_->buttons.count(button) > 0;
}

bool Desk::keyState(CGKeyCode key) const {
    std::lock_guard lock(table_->mutex);
    return table_->keys.count(key) > 0;
}

CGEventFlags Desk::flagsState() const {
    std::lock_guard lock(table_->mutex);
    return table_->flags;
}

double Desk::secondsSinceLastEvent(CGEventType type) const {
    std::lock_guard lock(table_->mutex);
    // Minus infinity stands for no matching event yet, which is answered with the largest double
    // so that callers see a very long idle time. Otherwise the latest match counts: events at 10
    // and 12 with the clock at 15.5 give 3.5. The any-input type matches each recorded type.
    double last = -std::numeric_limits<double>::infinity();
    for (auto& [t, at] : table_->lastEventAt)
        if (type == kCGAnyInputEventType || t == type) last = std::max(last, at);
    if (last == -std::numeric_limits<double>::infinity()) return std::numeric_limits<double>::max();
    return now() - last;
}

void Desk::post(const CGEventRef& event) { input_->post(event); }

void Desk::addTap(const std::shared_ptr<EventTap>& tap, bool head) { input_->addTap(tap, head); }

void Desk::disableTapsForUserInput() { input_->disableTapsForUserInput(); }

void Desk::waitEventsRouted() { input_->waitRouted(); }

void Desk::whenEventsDelivered(std::function<void()> then) { input_->whenDelivered(std::move(then)); }

void Desk::setOwnEventSink(std::function<void(const DeskEvent&)> sink) { input_->setOwnSink(std::move(sink)); }

void Desk::setForeignEventSink(std::function<void(const DeskEvent&)> sink) { input_->setForeignSink(std::move(sink)); }

}  // namespace vorn
