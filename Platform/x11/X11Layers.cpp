// Which layer each X11 client stands in.
#include "Platform/x11/X11Layers.h"

namespace vorn::x11 {

bool X11Layers::isDialog(const X11Client& c) { return c.transientFor || c.state.modal || c.kind.subrole == "AXDialog"; }

int X11Layers::level(const X11Client& c, const X11Clients& clients) {
    // Tested before the owner, so a full-screen client owned by another full-screen one gets 2,
    // not 3.
    if (c.state.fullScreen) return 2;
    // Looks one owner up only: a dialog of a dialog over a full-screen client falls through to 0
    // or 1.
    if (auto owner = clients.find(c.transientFor); owner != clients.end() && owner->second.state.fullScreen) return 3;
    return (c.kind.floats || c.state.above) ? 1 : 0;
}

X11Layers::Raised X11Layers::raised(const std::vector<xcb_window_t>& frontToBack, const X11Clients& clients) {
    Raised out;
    std::vector<uint32_t> owned;  // what full-screen clients own, over them
    // Walked from the back, so each list ends with its frontmost window.
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it) {
        // Throws if a stacked window has no entry in `clients`.
        const X11Client& c = clients.at(*it);
        if (c.minimized) continue;
        const int level = X11Layers::level(c, clients);
        if (level == 2) out.fullScreen.push_back(c.window);
        else if (level == 3) owned.push_back(c.window);
        else if (isDialog(c)) out.dialogs.push_back(c.window);
    }
    // Appended last to keep back-to-front order: even the rearmost owned window follows every
    // full-screen one.
    out.fullScreen.insert(out.fullScreen.end(), owned.begin(), owned.end());
    return out;
}

}  // namespace vorn::x11
