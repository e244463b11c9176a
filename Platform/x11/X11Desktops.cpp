// The workspaces as EWMH desktops: the root tells other programs how many there are, their names,
// which display each shows on and which one the user is at; each client names its desktop. A
// client of a desktop not shown is unmapped (WM_STATE Iconic without _NET_WM_STATE_HIDDEN, which
// keeps it apart from a minimised one), and the requests of pagers and of wmctrl or xdotool to
// show a desktop or move a window to one go to the window manager as events.
#include <algorithm>

#include "Platform/x11/X11Desk.h"

namespace vorn {

void X11Desk::publishDesktops(const DesktopPlan& plan) {
    Outbox out;
    {
        std::lock_guard lock(mutex_);
        const xcb_window_t root = x_->root();
        const bool first = !desktopsPublished_;
        if (first || plan.names != desktops_.names) {
            x_->setWords(root, x_->atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL, {uint32_t(plan.names.size())});
            std::string names;
            for (const auto& name : plan.names) names += name + '\0';
            x_->setText(root, x_->atom("_NET_DESKTOP_NAMES"), names);
        }
        if (first || plan.names != desktops_.names || plan.displays != desktops_.displays) {
            // Each desktop's viewport is the top-left corner of the display that shows it.
            std::vector<uint32_t> viewport;
            for (const auto& display : plan.displays) {
                const CGPoint origin = pixels_.pixels(display.frame.origin);
                for (size_t i = 0; i < plan.names.size() / std::max<size_t>(1, plan.displays.size()); ++i) {
                    viewport.push_back(uint32_t(int32_t(origin.x)));
                    viewport.push_back(uint32_t(int32_t(origin.y)));
                }
            }
            x_->setWords(root, x_->atom("_NET_DESKTOP_VIEWPORT"), XCB_ATOM_CARDINAL, viewport);
        }
        if (first || plan.active != desktops_.active)
            x_->setWords(root, x_->atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, {uint32_t(plan.active)});
        for (auto& [window, c] : clients_) {
            auto desktop = plan.windows.find(window);
            if (desktop != plan.windows.end() && desktop->second != c.desktop) {
                c.desktop = desktop->second;
                x_->setWords(window, x_->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {uint32_t(c.desktop)});
            }
            const bool off = std::binary_search(plan.hidden.begin(), plan.hidden.end(), window);
            if (off != c.offDesktop) showOnDesktopLocked(c, !off);
        }
        desktops_ = plan;
        desktopsPublished_ = true;
    }
    send(out);
}

void X11Desk::showOnDesktopLocked(Client& c, bool shown) {
    c.offDesktop = !shown;
    // A minimised client stays unmapped whichever desktop shows, and every client under Show Desktop.
    if (!c.minimized && !showingDesktop_) {
        if (shown) {
            xcb_map_window(x_->raw(), c.window);
        } else {
            ++c.expectedUnmaps;
            xcb_unmap_window(x_->raw(), c.window);
        }
    }
    writeStateLocked(c);
}

bool X11Desk::desktopMessage(const xcb_client_message_event_t& e) {
    const int desktop = int(e.data.data32[0]);
    if (e.type == x_->atom("_NET_CURRENT_DESKTOP")) {
        windowEvents_.publish({WindowEvent{WindowEvent::Kind::desktopWanted, 0, 0, desktop}});
        return true;
    }
    if (e.type != x_->atom("_NET_WM_DESKTOP")) return false;
    pid_t pid = 0;
    {
        std::lock_guard lock(mutex_);
        Client* c = clientLocked(e.window);
        if (!c) return true;
        pid = c->pid;
    }
    windowEvents_.publish({WindowEvent{WindowEvent::Kind::windowDesktopWanted, e.window, pid, desktop}});
    return true;
}

}  // namespace vorn
