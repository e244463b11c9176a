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

}  // namespace vorn
