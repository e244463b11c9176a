// The simulated desk's answers to the window-system questions that the Mac-named functions ask.
#include <algorithm>

#include "Platform/desk/AXObserver.h"
#include "Platform/simdesk/DeskInternals.h"

namespace vorn {

std::vector<WindowSystemDisplay> Desk::displaysWithVisibleFrames() const {
    std::lock_guard lock(in_->mutex);
    std::vector<WindowSystemDisplay> out;
    for (auto& d : in_->displays) out.push_back({d, in_->visibleLocked(d)});
    return out;
}

std::optional<uint64_t> Desk::displaysGeneration() const {
    std::lock_guard lock(in_->mutex);
    return in_->displaysGeneration;
}

std::vector<NSRunningApplicationRef> Desk::runningApplications() const {
    std::lock_guard lock(in_->mutex);
    std::vector<NSRunningApplicationRef> out;
    for (pid_t pid : in_->launchOrder)
        if (in_->appLocked(pid)) out.push_back(in_->runningLocked(pid));
    return out;
}

NSRunningApplicationRef Desk::runningApplication(pid_t pid) const {
    std::lock_guard lock(in_->mutex);
    if (!in_->appLocked(pid)) return nullptr;
    return in_->runningLocked(pid);
}

NSRunningApplicationRef Desk::frontmostApplication() const {
    std::lock_guard lock(in_->mutex);
    if (!in_->frontmost || !in_->appLocked(*in_->frontmost)) return nullptr;
    return in_->runningLocked(*in_->frontmost);
}

std::vector<WindowListEntry> Desk::windowList() const {
    std::vector<WindowListEntry> out;
    windowList(out);
    return out;
}

void Desk::windowList(std::vector<WindowListEntry>& into) const {
    std::lock_guard lock(in_->mutex);
    std::vector<uint32_t> order = in_->order;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return in_->windows.at(a).layer > in_->windows.at(b).layer; });
    // Entries already there are written over, so their texts keep their storage.
    into.resize(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const DeskWindow& w = in_->windows.at(order[k]);
        WindowListEntry& e = into[k];
        e.number = w.number;
        e.pid = w.pid;
        e.layer = w.layer;
        e.bounds = w.bounds;
        e.alpha = w.alpha;
        e.title.assign(w.title);
        if (auto app = in_->apps.find(w.pid); app != in_->apps.end()) e.ownerName.assign(app->second.name);
        else e.ownerName.clear();
        e.onScreen = in_->onScreenLocked(w);
        e.desktop = w.desktop;
    }
}

std::optional<CGRect> Desk::focusedWindowFrame() const {
    std::lock_guard lock(in_->mutex);
    if (!in_->frontmost) return std::nullopt;
    auto app = in_->apps.find(*in_->frontmost);
    if (app == in_->apps.end() || !app->second.focusedWindow) return std::nullopt;
    auto w = in_->windows.find(*app->second.focusedWindow);
    if (w == in_->windows.end()) return std::nullopt;
    return w->second.bounds;
}

void Desk::addObserver(const std::shared_ptr<AXObserver>& observer) { in_->notifier.add(observer); }

void Desk::addTap(const std::shared_ptr<EventTap>& tap, bool head) {
    std::lock_guard lock(in_->tapsMutex);
    if (head) in_->taps.insert(in_->taps.begin(), tap);
    else in_->taps.push_back(tap);
}

bool Desk::requestMicrophone() {
    countMicrophoneRequest();
    Microphone expected = Microphone::notDetermined;
    microphone_.compare_exchange_strong(expected, microphoneGrant_ ? Microphone::authorized : Microphone::denied);
    return microphone_ == Microphone::authorized;
}

}  // namespace vorn
