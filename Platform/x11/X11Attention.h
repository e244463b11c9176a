#pragma once
// A client asking for the user: the urgency flag of its WM_HINTS (ICCCM) or its
// _NET_WM_STATE_DEMANDS_ATTENTION (EWMH, set before it maps or asked for with a client message). Both
// end in one mark, which other programs read in _NET_WM_STATE and the window manager shows on its
// workspace and its row. The mark goes when the client takes its ask back or its window is focused; a
// client that writes its hints with the flag again asks anew. The window with the keys asks for
// nothing: it has the user already, and carries _NET_WM_STATE_FOCUSED.
//
// Under the desk's client-table lock.
#include <xcb/xcb.h>

#include <functional>
#include <optional>

#include "Platform/x11/X11Client.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11Attention {
public:
    // `writeState` writes a client's _NET_WM_STATE after its marks changed.
    explicit X11Attention(std::function<void(const X11Client&)> writeState) : writeState_(std::move(writeState)) {}

    // Whether WM_HINTS carry the urgency flag.
    static bool urgentHint(const std::optional<Property>& hints);
    // Marks the client's ask, or takes it back; true when the mark changed.
    bool ask(X11Client& c, bool wanted);
    // The keys went to `window` (0: to no client).
    void keysAt(xcb_window_t window, X11Clients& clients);
    // The window is no client any more.
    void forget(xcb_window_t window) {
        if (keysAt_ == window) keysAt_ = 0;
    }

private:
    std::function<void(const X11Client&)> writeState_;
    xcb_window_t keysAt_ = 0;  // the client marked focused
};

}  // namespace vorn::x11
