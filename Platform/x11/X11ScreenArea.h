#pragma once
// Where an X screen lets the window manager put windows: its monitors, the edges the docks reserve on
// them, and the screen's size (struts are measured from its edges). A window belongs to the monitor
// its centre is on (the first one when it is on none).
#include <xcb/xcb.h>

#include <map>
#include <vector>

#include "Platform/x11/MonitorLayout.h"

namespace vorn::x11 {

struct X11ScreenArea {
    std::vector<Monitor> monitors;     // sorted: the primary first
    std::map<xcb_window_t, Strut> struts;  // each dock's reservation
    CGSize screen;

    std::vector<Strut> strutList() const;
    // The frame of the monitor `frame` stands on; `frame` itself when there is no monitor.
    CGRect monitorFrame(CGRect frame) const;
    // That monitor less the docks' struts.
    CGRect visibleFrame(CGRect frame) const;
    CGRect visibleFrame(const Monitor& monitor) const;
    // `frame` no larger than the visible frame of its monitor: no client's hints put a window over
    // more than its display shows.
    CGRect bounded(CGRect frame) const;
    // `frame` whole inside the visible frame of its monitor (its size first cut to it).
    CGRect onScreen(CGRect frame) const;
};

}  // namespace vorn::x11
