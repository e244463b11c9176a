// What Accessibility's elements read and write of the X11 desk: applications are pids, windows are
// managed clients, and every answer comes from the manager's own table (never a round trip). A size
// write is fitted to the client's size hints, so reading it back answers what the window took. A
// client that stopped answering pings is hung: every message to its application fails as a
// time-out would. Another program's window shows no tree of nodes inside it.
#include <algorithm>

#include "Platform/x11/X11Desk.h"

namespace vorn {

bool X11Desk::withClient(uint32_t id, const std::function<void(Client&, Outbox&)>& change) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(id);
        if (!c) return false;
        change(*c, out);
    }
    send(out);
    return true;
}

AXError X11Desk::messageApplication(pid_t pid, double timeout) {
    (void)timeout;  // the table answers at once, or never for a hung client
    std::lock_guard lock(mutex_);
    if (!apps_.count(pid)) return kAXErrorCannotComplete;
    for (auto& [w, c] : clients_)
        if (c.pid == pid && c.hung) return kAXErrorCannotComplete;
    return kAXErrorSuccess;
}

std::optional<ClientWindow> X11Desk::accessibleWindow(uint32_t id) const { return clientWindow(id); }

std::optional<ClientWindow> X11Desk::accessibleWindowAt(CGPoint point, std::optional<pid_t> pid) const {
    std::lock_guard lock(mutex_);
    for (auto w : order_) {
        const Client& c = clients_.at(w);
        if (c.minimized || !c.frame.contains(pixels_.pixels(point))) continue;
        if (pid && c.pid != *pid) continue;
        return describeLocked(c);
    }
    return std::nullopt;
}

std::optional<ClientNode> X11Desk::clientNode(uint32_t, const ClientNodePath&) const { return std::nullopt; }

bool X11Desk::performNodeAction(uint32_t, const ClientNodePath&, const std::string&) { return false; }

std::optional<ClientApplication> X11Desk::clientApplication(pid_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = apps_.find(pid);
    if (it == apps_.end()) return std::nullopt;
    const App& app = it->second;
    ClientApplication out;
    out.pid = pid;
    out.name = app.name;
    out.hidden = app.hidden;
    out.frontmost = frontmost_ == pid;
    if (app.focusedWindow && clients_.count(*app.focusedWindow)) out.focusedWindow = app.focusedWindow;
    if (app.mainWindow && clients_.count(*app.mainWindow)) out.mainWindow = app.mainWindow;
    out.windows = appWindowsLocked(pid);
    return out;
}

std::optional<pid_t> X11Desk::frontmostClientApplication() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

bool X11Desk::moveClient(uint32_t id, CGPoint origin) {
    return withClient(id, [&](Client& c, Outbox& out) {
        c.placed = true;
        if (!c.state.fullScreen) configureLocked(c, CGRect(pixels_.pixels(origin), c.frame.size), out);
    });
}

bool X11Desk::resizeClient(uint32_t id, CGSize size) {
    return withClient(id, [&](Client& c, Outbox& out) {
        c.placed = true;
        // The client's size hints decide what it takes.
        if (!c.state.fullScreen) configureLocked(c, CGRect(c.frame.origin, c.hints.fit(pixels_.pixels(size))), out);
    });
}

bool X11Desk::setClientFullScreen(uint32_t id, bool fullScreen) {
    return withClient(id, [&](Client& c, Outbox& out) {
        fullScreenLocked(c, fullScreen, out);
    });
}

bool X11Desk::zoomClient(uint32_t id) {
    return withClient(id, [&](Client& c, Outbox& out) {
        // Zoom fills the visible part of the window's display, fitted to its hints.
        CGRect monitor = monitorFrameLocked(c.frame);
        CGRect visible = monitor;
        std::vector<x11::Strut> struts;
        for (auto& [w, s] : struts_) struts.push_back(s);
        for (auto& m : monitors_)
            if (m.frame == monitor)
                visible = x11::visibleFrame(m, struts, {double(x_->screen()->width_in_pixels), double(x_->screen()->height_in_pixels)});
        configureLocked(c, CGRect(visible.origin, c.hints.fit(visible.size)), out);
    });
}

bool X11Desk::makeMainClient(uint32_t id) {
    std::lock_guard lock(mutex_);
    Client* c = clientLocked(id);
    if (!c || !apps_.count(c->pid)) return false;
    apps_.at(c->pid).mainWindow = id;
    return true;
}

bool X11Desk::focusWithinApplication(uint32_t id) { return focusClient(id); }

bool X11Desk::activateApplication(pid_t pid) {
    // Focus goes to the application's focused window, or its frontmost one.
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        auto it = apps_.find(pid);
        if (it == apps_.end()) return false;
        auto windows = appWindowsLocked(pid);
        auto target = it->second.focusedWindow ? *it->second.focusedWindow : windows.empty() ? 0 : windows.front();
        if (!target || !clients_.count(target)) return false;
        focusLocked(target, out);
    }
    send(out);
    return true;
}

bool X11Desk::setApplicationHidden(pid_t pid, bool hidden) { return hidden ? hide(pid) : unhide(pid); }

bool X11Desk::setEnhancedUserInterface(pid_t, bool) { return false; }

}  // namespace vorn
