// Publishing the workspaces as EWMH desktops, and Show Desktop, for the X11 desk.
#include "Platform/x11/X11Desktops.h"

#include <algorithm>

namespace vorn::x11 {

// Writes only what differs from plan_, the plan kept from the last call; published_ forces
// everything out the first time, when plan_ is still empty and an equal field would prove nothing.
// plan_ is replaced at the end, after the last comparison.
void X11Desktops::publish(const DesktopPlan& plan, X11Clients& clients, const PixelScale& pixels) {
    const xcb_window_t root = x_.root();
    const bool first = !published_;
    if (first || plan.names != plan_.names) {
        x_.setWords(root, x_.atom("_NET_NUMBER_OF_DESKTOPS"), XCB_ATOM_CARDINAL, {uint32_t(plan.names.size())});
        std::string names;
        // Each name ends in a NUL, the last one too, as the property is a list of terminated
        // strings.
        for (const auto& name : plan.names) names += name + '\0';
        x_.setText(root, x_.atom("_NET_DESKTOP_NAMES"), names);
    }
    if (first || plan.names != plan_.names || plan.displays != plan_.displays) {
        // Each desktop's viewport is the top-left corner of the display that shows it.
        std::vector<uint32_t> viewport;
        for (const auto& display : plan.displays) {
            const CGPoint origin = pixels.pixels(display.frame.origin);
            // The desktops are shared out evenly, display by display: 6 names on 2 displays give 3
            // x, y pairs for each display, 12 words in all.
            for (size_t i = 0; i < plan.names.size() / std::max<size_t>(1, plan.displays.size()); ++i) {
                // Through int32_t first, so that a display left of or above the origin keeps its
                // sign bits: -1920 goes out as 0xFFFFF880.
                viewport.push_back(uint32_t(int32_t(origin.x)));
                viewport.push_back(uint32_t(int32_t(origin.y)));
            }
        }
        x_.setWords(root, x_.atom("_NET_DESKTOP_VIEWPORT"), XCB_ATOM_CARDINAL, viewport);
    }
    if (first || plan.active != plan_.active)
        x_.setWords(root, x_.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, {uint32_t(plan.active)});
    for (auto& [window, c] : clients) {
        auto desktop = plan.windows.find(window);
        // A client the plan does not name keeps the desktop it had.
        if (desktop != plan.windows.end() && desktop->second != c.desktop) {
            c.desktop = desktop->second;
            x_.setWords(window, x_.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {uint32_t(c.desktop)});
        }
        // plan.hidden must be sorted, or the binary search misses windows.
        const bool off = std::binary_search(plan.hidden.begin(), plan.hidden.end(), window);
        if (off != c.offDesktop) showOnDesktop(c, !off);
    }
    plan_ = plan;
    published_ = true;
}


// offDesktop is recorded even when the window is left alone, because show(false) goes by it to
// choose which clients to map again.
void X11Desktops::showOnDesktop(X11Client& c, bool shown) {
    c.offDesktop = !shown;
    // A minimised client stays unmapped whichever desktop shows, and every client under Show Desktop.
    if (!c.minimized && !showing_) {
        if (shown) {
            xcb_map_window(x_.raw(), c.window);
        } else {
            ++c.expectedUnmaps;
            xcb_unmap_window(x_.raw(), c.window);
        }
    }
    writeState_(c);
}

bool X11Desktops::message(const xcb_client_message_event_t& e,
                          const std::function<std::optional<pid_t>(xcb_window_t)>& pidOf,
                          const std::function<void(const WindowEvent&)>& publish) {
    // Both requests carry the desktop in the first word. Nothing changes here: the wish goes out
    // as an event, and only publish() moves clients. A window without a pid is still answered
    // true, so the message counts as handled.
    const int desktop = int(e.data.data32[0]);
    if (e.type == x_.atom("_NET_CURRENT_DESKTOP")) {
        publish(WindowEvent{WindowEvent::Kind::desktopWanted, 0, 0, desktop});
        return true;
    }
    if (e.type != x_.atom("_NET_WM_DESKTOP")) return false;
    if (auto pid = pidOf(e.window)) publish(WindowEvent{WindowEvent::Kind::windowDesktopWanted, e.window, *pid, desktop});
    return true;
}

bool X11Desktops::show(bool on, X11Clients& clients) {
    if (on == showing_) return false;
    // The clients that stand on the screen without Show Desktop: taken off now, or put back.
    std::vector<X11Client*> standing;
    for (auto& [window, c] : clients)
        if (!c.minimized && !c.offDesktop) standing.push_back(&c);
    // Changed before writeState_ runs below, since mapped() reads it.
    showing_ = on;
    for (X11Client* c : standing) {
        if (on) {
            ++c->expectedUnmaps;
            xcb_unmap_window(x_.raw(), c->window);
        } else {
            xcb_map_window(x_.raw(), c->window);
        }
        writeState_(*c);
    }
    x_.setWords(x_.root(), x_.atom("_NET_SHOWING_DESKTOP"), XCB_ATOM_CARDINAL, {on ? 1u : 0u});
    return true;
}

void X11Desktops::forgetShowing() {
    showing_ = false;
    xcb_delete_property(x_.raw(), x_.root(), x_.atom("_NET_SHOWING_DESKTOP"));
}

}  // namespace vorn::x11
