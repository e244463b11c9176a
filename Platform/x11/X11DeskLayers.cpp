// The layers of the X11 desk's clients among themselves and against the program's own windows: tiles
// under floats under full-screen clients, dialogs over the program's tiles and panels, a full-screen
// client over everything the program shows but the windows it owns itself; and floats kept whole on
// their display.
#include <algorithm>

#include "Platform/x11/X11Desk.h"

namespace vorn {

bool X11Desk::isDialog(const Client& c) { return c.transientFor || c.state.modal || c.kind.subrole == "AXDialog"; }

int X11Desk::stackLevelLocked(const Client& c) const {
    if (c.state.fullScreen) return 2;
    if (auto owner = clients_.find(c.transientFor); owner != clients_.end() && owner->second.state.fullScreen) return 3;
    return (c.kind.floats || c.state.above) ? 1 : 0;
}

X11Desk::RaisedClients X11Desk::raisedClients() const {
    std::lock_guard lock(mutex_);
    RaisedClients out;
    std::vector<uint32_t> owned;  // what full-screen clients own, over them
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const Client& c = clients_.at(*it);
        if (c.minimized) continue;
        const int level = stackLevelLocked(c);
        if (level == 2) out.fullScreen.push_back(c.window);
        else if (level == 3) owned.push_back(c.window);
        else if (isDialog(c)) out.dialogs.push_back(c.window);
    }
    out.fullScreen.insert(out.fullScreen.end(), owned.begin(), owned.end());
    return out;
}

CGRect X11Desk::onScreenLocked(CGRect frame) const {
    const CGRect visible = visibleFrameLocked(frame);
    if (visible.isEmpty()) return frame;
    const double w = std::min(frame.width(), visible.width()), h = std::min(frame.height(), visible.height());
    const double x = std::clamp(frame.minX(), visible.minX(), visible.maxX() - w);
    const double y = std::clamp(frame.minY(), visible.minY(), visible.maxY() - h);
    return CGRect(x, y, w, h);
}

}  // namespace vorn
