#pragma once
// The workspaces as EWMH desktops: the root tells other programs how many there are, their names,
// which display each shows on and which one the user is at; each client names its desktop. A client
// of a desktop not shown is unmapped (WM_STATE Iconic without _NET_WM_STATE_HIDDEN, which keeps it
// apart from a minimised one), and the requests of pagers and of wmctrl or xdotool to show a desktop
// or move a window to one go to the window manager as events.
//
// Show Desktop: a pager, a panel's button or `wmctrl -k on` asks the window manager with
// _NET_SHOWING_DESKTOP to take every window off the screen, and the root's property of that name says
// whether it is; `wmctrl -k off`, or any client taking the focus, brings them back. The program hears
// it as the Mac's Dock's Show Desktop, and its health pass stands down meanwhile.
//
// Everything here runs under the desk's client-table lock, but `message`.
#include <xcb/xcb.h>

#include <functional>
#include <optional>

#include "Platform/desk/WindowBackend.h"
#include "Platform/x11/PixelScale.h"
#include "Platform/x11/X11Client.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11Desktops {
public:
    // `writeState` writes a client's WM_STATE and _NET_WM_STATE after its mapping changed.
    X11Desktops(X11Connection& x, std::function<void(const X11Client&)> writeState)
        : x_(x), writeState_(std::move(writeState)) {}

    // Publishes `plan` on the root and on each client, mapping and unmapping them for the desktops
    // shown; what did not change since the last plan is not written again.
    void publish(const DesktopPlan& plan, X11Clients& clients, const PixelScale& pixels);
    // A client's desktop shown, or not.
    void showOnDesktop(X11Client& c, bool shown);
    // A pager's request to show a desktop or move a window to one, told to `publish` (`pidOf` names
    // the client's application; none: it is no client); false for any other message.
    bool message(const xcb_client_message_event_t& e, const std::function<std::optional<pid_t>(xcb_window_t)>& pidOf,
                 const std::function<void(const WindowEvent&)>& publish);

    // Show Desktop.
    bool showing() const { return showing_; }
    // Takes every client that stands on the screen off it, or puts them back; false when it was so.
    bool show(bool on, X11Clients& clients);
    // Whether a client stands on the screen: not minimised, of a desktop shown, no Show Desktop.
    bool mapped(const X11Client& c) const { return !c.minimized && !c.offDesktop && !showing_; }
    // Ends Show Desktop without touching the clients (the manager lets go of the display).
    void forgetShowing();

private:
    X11Connection& x_;
    std::function<void(const X11Client&)> writeState_;
    bool showing_ = false;
    DesktopPlan plan_;  // as published on the root
    bool published_ = false;
};

}  // namespace vorn::x11
