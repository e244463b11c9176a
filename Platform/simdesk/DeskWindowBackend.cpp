// The simulated desk's windows in plain values, straight from its model: what the typed window
// interface reads and writes, with the applications' own rules for frames and none of
// Accessibility's messaging.
#include "Platform/simdesk/DeskInternals.h"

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
    out.fixedSize = w.fixedSize;
    out.buttons = w.buttons;
    out.sheets = w.sheets;
    out.nodes.reserve(w.children.size());
    for (const DeskNode& node : w.children) out.nodes.push_back(node.uid);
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

std::optional<ClientWindow> Desk::accessibleWindow(uint32_t id) const {
    std::lock_guard lock(in_->mutex);
    auto it = in_->windows.find(id);
    if (it == in_->windows.end() || it->second.own) return std::nullopt;
    return describe(it->second, in_->apps, in_->frontmost);
}

std::optional<ClientWindow> Desk::accessibleWindowAt(CGPoint point, std::optional<pid_t> pid) const {
    std::lock_guard lock(in_->mutex);
    auto n = in_->topWindowAtLocked(point, pid);
    if (!n || in_->windows.at(*n).own) return std::nullopt;
    return describe(in_->windows.at(*n), in_->apps, in_->frontmost);
}

bool Desk::moveClient(uint32_t id, CGPoint origin) {
    return in_->mutateWindow(id, [&](DeskWindow& w, Internals::Outbox& out) {
        if (!w.fullScreen) in_->writeFrameLocked(w, CGRect(origin, w.bounds.size), true, out);
    });
}

bool Desk::resizeClient(uint32_t id, CGSize size) {
    return in_->mutateWindow(id, [&](DeskWindow& w, Internals::Outbox& out) {
        if (!w.fullScreen) in_->writeFrameLocked(w, CGRect(w.bounds.origin, size), false, out);
    });
}

bool Desk::setClientFullScreen(uint32_t id, bool fullScreen) { return setFullScreen(id, fullScreen); }

bool Desk::zoomClient(uint32_t id) {
    return in_->mutateWindow(id, [&](DeskWindow& w, Internals::Outbox& out) {
        CGPoint centre{w.bounds.midX(), w.bounds.midY()};
        for (auto& d : in_->displays)
            if (d.frame.contains(centre)) in_->setFrameLocked(w, in_->clampFrameLocked(w, in_->visibleLocked(d)), out);
    });
}

bool Desk::makeMainClient(uint32_t id) {
    std::lock_guard lock(in_->mutex);
    DeskWindow* w = in_->windowLocked(id);
    DeskApplication* app = w ? in_->appLocked(w->pid) : nullptr;
    if (!app) return false;
    app->mainWindow = id;
    return true;
}

bool Desk::focusWithinApplication(uint32_t id) {
    return in_->mutateWindow(id, [&](DeskWindow& w, Internals::Outbox& out) { in_->focusLocked(w.pid, id, out); });
}

bool Desk::closeClient(uint32_t id) { return closeWindow(id); }

bool Desk::minimiseClient(uint32_t id, bool minimised) { return setMinimized(id, minimised); }

bool Desk::raiseClient(uint32_t id) {
    std::lock_guard lock(in_->mutex);
    DeskWindow* w = in_->windowLocked(id);
    if (!w) return false;
    in_->toFrontLocked(id);
    if (DeskApplication* app = in_->appLocked(w->pid)) app->mainWindow = id;
    return true;
}

bool Desk::focusClient(uint32_t id) { return focusWindow(id); }

uint64_t Desk::subscribe(std::function<void(const WindowEvent&)> handler) { return events_.subscribe(std::move(handler)); }

void Desk::unsubscribe(uint64_t subscription) { events_.unsubscribe(subscription); }

}  // namespace vorn
