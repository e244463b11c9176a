#pragma once
// A client window the X11 desk manages, as its table holds it.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <map>
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Platform/x11/SizeHints.h"
#include "Platform/x11/WindowKind.h"

namespace vorn::x11 {

struct X11Client {
    xcb_window_t window = 0;
    pid_t pid = 0;
    std::string title;
    CGRect frame;
    SizeHints hints;
    WindowKind kind;
    NetWmState state;
    xcb_window_t transientFor = 0;
    bool takeFocus = false;
    bool deleteWindow = false;
    bool ping = false;
    bool minimized = false;
    // Its desktop is not shown: unmapped, and Iconic without being minimised.
    bool offDesktop = false;
    int desktop = -2;  // as last published on it (-2: never)
    bool placed = false;  // this manager set its frame
    // The number of this manager's latest request that set the window's geometry (or read it, at
    // adoption): ConfigureNotifies made before it are not news (x11::notifyIsCurrent).
    uint32_t frameRequest = 0;
    int expectedUnmaps = 0;
    std::optional<CGRect> frameBeforeFullScreen;
    double pingSentAt = 0;  // 0: no ping waiting for its answer
    bool hung = false;
    bool urgent = false;  // its WM_HINTS urgency, as last read
    std::optional<std::string> shownName;  // as published in _NET_WM_VISIBLE_NAME
    double closeAskedAt = 0;  // when WM_DELETE_WINDOW was sent and the window stayed; 0: not asked
};

using X11Clients = std::map<xcb_window_t, X11Client>;

}  // namespace vorn::x11
