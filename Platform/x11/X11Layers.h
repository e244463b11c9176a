#pragma once
// The layers of the X11 desk's clients among themselves and against the program's own windows: tiles
// under floats under full-screen clients, dialogs over the program's tiles and panels, a full-screen
// client over everything the program shows but the windows it owns itself.
#include <cstdint>
#include <vector>

#include "Platform/x11/X11Client.h"

namespace vorn::x11 {

struct X11Layers {
    // A client's place among the clients, higher in front: tiled, floating, full screen, and the
    // windows a full-screen client owns over it.
    static int level(const X11Client& c, const X11Clients& clients);
    // Whether a client is a dialog: transient for another window, modal, or typed so.
    static bool isDialog(const X11Client& c);

    // The clients stacked above the program's own windows, each list bottom to top: `dialogs`, the
    // transient and modal windows, go above the tiles, panels and bars and below the pop-up menus
    // and alerts; `fullScreen`, the full-screen clients each followed by the windows it owns, go
    // above every own window.
    struct Raised {
        std::vector<uint32_t> dialogs;
        std::vector<uint32_t> fullScreen;
    };
    // Of the clients in `frontToBack` (each in `clients`), the minimised ones left out.
    static Raised raised(const std::vector<xcb_window_t>& frontToBack, const X11Clients& clients);
};

}  // namespace vorn::x11
