// Show Desktop on the X11 desk: a pager, a panel's button or `wmctrl -k on` asks the window manager
// with _NET_SHOWING_DESKTOP to take every window off the screen, and the root's property of that name
// says whether it is; `wmctrl -k off`, or any client taking the focus, brings them back. The program
// hears it as the Mac's Dock's Show Desktop, and its health pass stands down meanwhile.
#include "Platform/x11/X11Desk.h"

namespace vorn {

bool X11Desk::showingDesktopMessage(const xcb_client_message_event_t& e) {
    if (e.type != x_->atom("_NET_SHOWING_DESKTOP")) return false;
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        showDesktopLocked(e.data.data32[0] != 0, out);
    }
    send(out);
    return true;
}

void X11Desk::showDesktopLocked(bool on, Outbox& out) {
    if (on == showingDesktop_) return;
    // The clients that stand on the screen without Show Desktop: taken off now, or put back.
    std::vector<Client*> standing;
    for (auto& [window, c] : clients_)
        if (!c.minimized && !c.offDesktop) standing.push_back(&c);
    showingDesktop_ = on;
    for (Client* c : standing) {
        if (on) {
            ++c->expectedUnmaps;
            xcb_unmap_window(x_->raw(), c->window);
        } else {
            xcb_map_window(x_->raw(), c->window);
        }
        writeStateLocked(*c);
    }
    x_->setWords(x_->root(), x_->atom("_NET_SHOWING_DESKTOP"), XCB_ATOM_CARDINAL, {on ? 1u : 0u});
    out.showingDesktop = on;
}

}  // namespace vorn
