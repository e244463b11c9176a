// The places an X screen offers the window manager's windows.
#include "Platform/x11/X11ScreenArea.h"

#include <algorithm>

namespace vorn::x11 {

// Rebuilt from the map on each call, in order of window id; the ids themselves are dropped.
std::vector<Strut> X11ScreenArea::strutList() const {
    std::vector<Strut> out;
    for (auto& [window, strut] : struts) out.push_back(strut);
    return out;
}

CGRect X11ScreenArea::monitorFrame(CGRect frame) const {
    CGPoint centre{frame.midX(), frame.midY()};
    for (auto& m : monitors)
        if (m.frame.contains(centre)) return m.frame;
    return monitors.empty() ? frame : monitors.front().frame;
}

CGRect X11ScreenArea::visibleFrame(CGRect frame) const {
    if (monitors.empty()) return frame;
    CGPoint centre{frame.midX(), frame.midY()};
    const Monitor* on = &monitors.front();
    for (auto& m : monitors)
        if (m.frame.contains(centre)) on = &m;
    return visibleFrame(*on);
}

// The x11:: prefix reaches the free function, which the members of the same name would otherwise
// hide.
CGRect X11ScreenArea::visibleFrame(const Monitor& monitor) const { return x11::visibleFrame(monitor, strutList(), screen); }

CGRect X11ScreenArea::bounded(CGRect frame) const {
    // The monitor is picked by at most one pixel at the origin, not by the whole frame: 5000 wide
    // at x = 0 has its centre at 2500, past a 1920-wide monitor, while the probe's is at 0.5.
    const CGRect visible = visibleFrame(CGRect(frame.origin, {std::min(frame.width(), 1.0), std::min(frame.height(), 1.0)}));
    if (visible.isEmpty()) return frame;
    return CGRect(frame.origin, {std::min(frame.width(), visible.width()), std::min(frame.height(), visible.height())});
}

CGRect X11ScreenArea::onScreen(CGRect frame) const {
    const CGRect visible = visibleFrame(frame);
    if (visible.isEmpty()) return frame;
    // Cutting the size first keeps each upper bound below from falling under its lower one, which
    // std::clamp requires.
    const double w = std::min(frame.width(), visible.width()), h = std::min(frame.height(), visible.height());
    // With 0 to 1920 visible, an 800-wide window at 1500 moves to 1120.
    const double x = std::clamp(frame.minX(), visible.minX(), visible.maxX() - w);
    const double y = std::clamp(frame.minY(), visible.minY(), visible.maxY() - h);
    return CGRect(x, y, w, h);
}

}  // namespace vorn::x11
