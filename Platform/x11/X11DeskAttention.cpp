// What the window manager tells of a client besides its frame: its ask for the user, and the name it
// shows for it.
//
// A client asking for the user: the urgency flag of its WM_HINTS (ICCCM) or its
// _NET_WM_STATE_DEMANDS_ATTENTION (EWMH, set before it maps or asked for with a client message). Both
// end in one mark, which other programs read in _NET_WM_STATE and the window manager shows on its
// workspace and its row. The mark goes when the client takes its ask back or its window is focused; a
// client that writes its hints with the flag again asks anew. The window with the keys asks for nothing: it
// has the user already.
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {

constexpr uint32_t kUrgencyHint = 1u << 8;  // XUrgencyHint of WM_HINTS' flags

}  // namespace

bool X11Desk::urgentHint(const std::optional<x11::Property>& hints) {
    auto words = hints ? hints->words() : std::vector<uint32_t>{};
    return !words.empty() && (words[0] & kUrgencyHint);
}

void X11Desk::attentionLocked(Client& c, bool wanted, Outbox& out) {
    if (wanted && c.state.focused) wanted = false;
    if (c.state.demandsAttention == wanted) return;
    c.state.demandsAttention = wanted;
    writeStateLocked(c);
    out.events.push_back({WindowEvent::Kind::attention, c.window, c.pid});
}

void X11Desk::refreshUrgency(xcb_window_t window) {
    {
        std::lock_guard lock(mutex_);
        if (!clients_.count(window)) return;
    }
    const bool urgent = urgentHint(x_->property(window, XCB_ATOM_WM_HINTS, 9));
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(window);
        if (!c) return;
        // Read when the notice is handled, the hints may have changed again since: each write that
        // carries the flag asks, and a write without it takes back what the flag asked.
        const bool was = c->urgent;
        c->urgent = urgent;
        if (urgent || was) attentionLocked(*c, urgent, out);
    }
    send(out);
}

void X11Desk::keysAtLocked(xcb_window_t window) {
    if (keysAt_ == window) return;
    if (Client* before = clientLocked(keysAt_); before && before->state.focused) {
        before->state.focused = false;
        writeStateLocked(*before);
    }
    keysAt_ = window;
    if (Client* now = clientLocked(window)) {
        now->state.focused = true;
        writeStateLocked(*now);
    }
}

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

}  // namespace vorn
