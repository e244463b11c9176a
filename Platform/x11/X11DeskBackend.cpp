// The X11 desk's clients in plain values, from its own table: what the window manager reads and
// writes of a client without Accessibility's strings, in the main-loop turn the display reports it.
#include <algorithm>

#include "Platform/x11/X11Desk.h"

namespace vorn {

ClientWindow X11Desk::describeLocked(const Client& c) const {
    ClientWindow out;
    out.id = c.window;
    out.pid = c.pid;
    out.role = "AXWindow";
    out.subrole = c.kind.subrole;
    out.title = c.title;
    if (auto app = apps_.find(c.pid); app != apps_.end()) {
        out.application = app->second.name;
        out.focused = frontmost_ == c.pid && app->second.focusedWindow == c.window;
    }
    out.frame = pixels_.points(c.frame);
    out.minimised = c.minimized;
    out.fullScreen = c.state.fullScreen;
    out.modal = c.state.modal;
    out.attention = c.state.demandsAttention;
    if (c.hints.min) out.hints.minimum = pixels_.points(*c.hints.min);
    if (c.hints.max) out.hints.maximum = pixels_.points(*c.hints.max);
    out.fixedSize = c.hints.fixed();
    // A modal transient of the window is one of its sheets.
    for (auto& [w, other] : clients_)
        if (other.transientFor == c.window && other.state.modal) ++out.sheets;
    return out;
}

std::vector<ClientWindow> X11Desk::clientWindows() const {
    std::lock_guard lock(mutex_);
    std::vector<ClientWindow> out;
    out.reserve(order_.size());
    for (xcb_window_t w : order_)
        if (auto it = clients_.find(w); it != clients_.end()) out.push_back(describeLocked(it->second));
    return out;
}

std::optional<ClientWindow> X11Desk::clientWindow(uint32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return std::nullopt;
    return describeLocked(it->second);
}

bool X11Desk::setClientFrame(uint32_t id, CGRect frame) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(id);
        if (!c) return false;
        c->placed = true;
        // The client's size hints decide what it takes; a full-screen client keeps its display.
        if (!c->state.fullScreen)
            configureLocked(*c, CGRect(pixels_.pixels(frame.origin), c->hints.fit(pixels_.pixels(frame.size))), out);
    }
    send(out);
    return true;
}

bool X11Desk::closeClient(uint32_t id) {
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(id);
        if (!c) return false;
        closeLocked(*c);
    }
    x_->flush();
    return true;
}

bool X11Desk::minimiseClient(uint32_t id, bool minimised) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(id);
        if (!c) return false;
        minimizeLocked(*c, minimised, out);
    }
    send(out);
    return true;
}

bool X11Desk::raiseClient(uint32_t id) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(order_.begin(), order_.end(), id);
        if (it == order_.end()) return false;
        order_.erase(it);
        order_.insert(order_.begin(), id);
        restackLocked();
        if (Client* c = clientLocked(id); c && apps_.count(c->pid)) apps_.at(c->pid).mainWindow = id;
    }
    x_->flush();
    return true;
}

bool X11Desk::focusClient(uint32_t id) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        if (!clientLocked(id)) return false;
        focusLocked(id, out);
    }
    send(out);
    return true;
}

uint64_t X11Desk::subscribe(std::function<void(const WindowEvent&)> handler) { return windowEvents_.subscribe(std::move(handler)); }

void X11Desk::unsubscribe(uint64_t subscription) { windowEvents_.unsubscribe(subscription); }

// The keys go to nothing at all when the screen shows no client, so that keys typed then reach no
// program whose window is out of sight.
bool X11Desk::clearFocus() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || !checkWindow_) return false;
        // The check window is mapped one pixel off the screen and asks for no input: keys given to it
        // go nowhere, and it stays where it is whatever the pointer does.
        xcb_set_input_focus(x_->raw(), XCB_INPUT_FOCUS_POINTER_ROOT, checkWindow_, XCB_CURRENT_TIME);
        x_->setWords(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, {XCB_NONE});
        frontmost_.reset();
        keysAtLocked(0);
    }
    x_->flush();
    return true;
}


// What Accessibility's elements read and write of the X11 desk: applications are pids, windows are
// managed clients, and every answer comes from the manager's own table (never a round trip). A size
// write is fitted to the client's size hints, so reading it back answers what the window took. A
// client that stopped answering pings is hung: every message to its application fails as a
// time-out would. Another program's window shows no tree of nodes inside it.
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
        CGRect monitor = area_.monitorFrame(c.frame);
        CGRect visible = monitor;
        for (auto& m : area_.monitors)
            if (m.frame == monitor) visible = area_.visibleFrame(m);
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

// The name a client's window shows in the window manager, published as _NET_WM_VISIBLE_NAME where it
// is not the title.
void X11Desk::setShownName(uint32_t id, const std::optional<std::string>& name) {
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(id);
        if (!c) return;
        const std::optional<std::string> shown = name && *name != c->title ? name : std::nullopt;
        if (c->shownName == shown) return;
        c->shownName = shown;
        if (shown) x_->setText(id, x_->atom("_NET_WM_VISIBLE_NAME"), *shown);
        else x_->remove(id, x_->atom("_NET_WM_VISIBLE_NAME"));
    }
    x_->flush();
}

void X11Desk::publishDesktops(const DesktopPlan& plan) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        desktops_.publish(plan, clients_, pixels_);
    }
    send(out);
}

}  // namespace vorn
