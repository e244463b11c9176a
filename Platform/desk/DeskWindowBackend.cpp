// The simulated desk's windows in plain values, straight from its model: what the typed window
// interface reads and writes, with the applications' own rules for frames and none of
// Accessibility's messaging.
#include "Platform/desk/DeskInternals.h"

namespace vorn {

namespace {

// Another application's window that Accessibility would show (no own, chrome, desktop or hidden tab).
bool isClient(const DeskWindow& w) { return !w.own && !w.chrome && !w.desktop && !w.tabHidden; }

ClientWindow describe(const DeskWindow& w, const std::map<pid_t, DeskApplication>& apps, std::optional<pid_t> frontmost) {
    ClientWindow out;
    out.id = w.number;
    out.pid = w.pid;
    out.role = w.role;
    out.subrole = w.subrole;
    out.title = w.title;
    if (auto app = apps.find(w.pid); app != apps.end()) {
        out.application = app->second.name;
        out.focused = frontmost == w.pid && app->second.focusedWindow == w.number;
    }
    out.frame = w.bounds;
    out.minimised = w.minimized;
    out.fullScreen = w.fullScreen;
    out.modal = w.modal;
    if (w.minSize) out.hints.minimum = *w.minSize;
    if (w.maxSize) out.hints.maximum = *w.maxSize;
    if (w.fixedSize) out.hints.minimum = out.hints.maximum = w.bounds.size;
    return out;
}

}  // namespace

std::vector<ClientWindow> Desk::clientWindows() const {
    std::lock_guard lock(in_->mutex);
    std::vector<ClientWindow> out;
    for (uint32_t number : in_->order)
        if (auto it = in_->windows.find(number); it != in_->windows.end() && isClient(it->second))
            out.push_back(describe(it->second, in_->apps, in_->frontmost));
    return out;
}

std::optional<ClientWindow> Desk::clientWindow(uint32_t id) const {
    std::lock_guard lock(in_->mutex);
    auto it = in_->windows.find(id);
    if (it == in_->windows.end() || !isClient(it->second)) return std::nullopt;
    return describe(it->second, in_->apps, in_->frontmost);
}

bool Desk::setClientFrame(uint32_t id, CGRect frame) {
    // Size first, then position, as a window manager's two writes go: each as the application takes it.
    return in_->mutateWindow(id, [&](DeskWindow& w, Internals::Outbox& out) {
        if (w.fullScreen) return;
        in_->writeFrameLocked(w, CGRect(w.bounds.origin, frame.size), false, out);
        in_->writeFrameLocked(w, CGRect(frame.origin, w.bounds.size), true, out);
    });
}

bool Desk::closeClient(uint32_t id) { return closeWindow(id); }

bool Desk::minimiseClient(uint32_t id, bool minimised) { return setMinimized(id, minimised); }

bool Desk::raiseClient(uint32_t id) { return raiseWindow(id); }

bool Desk::focusClient(uint32_t id) { return focusWindow(id); }

uint64_t Desk::subscribe(std::function<void(const WindowEvent&)> handler) { return events_.subscribe(std::move(handler)); }

void Desk::unsubscribe(uint64_t subscription) { events_.unsubscribe(subscription); }

}  // namespace vorn
