#pragma once
// The desktop's settings on an X display: the XSETTINGS manager (a desktop's settings daemon, or
// xsettingsd) owns _XSETTINGS_S<screen> and keeps the settings in a property of its window; the root's
// resources (xrdb) say how many pixels a point takes. Both are read at start and again whenever they
// change or another manager takes over, as toolkits do; with no manager the desktop says nothing and
// the defaults hold.
#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <string>

#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11Settings {
public:
    struct Hooks {
        std::function<void(const std::string& iconTheme)> iconTheme;  // each reading; empty: none named
        std::function<void()> resourcesChanged;                        // the root's resources were set again
    };
    X11Settings(X11Connection& x, Hooks hooks) : x_(x), hooks_(std::move(hooks)) {}

    // Finds the settings manager, watches it and reads what it says (none: the defaults).
    void watch();
    // Follows the manager's changes, its end, a new manager and the root's resources.
    void handle(const xcb_generic_event_t* event);
    // Whether the desktop asks for less animation.
    bool reduceMotion() const { return reduceMotion_; }
    // How many pixels a point takes, from the root's resources (xrdb's Xft.dpi); one where none say.
    double resourceScale();

private:
    void read();
    xcb_atom_t selection();

    X11Connection& x_;
    Hooks hooks_;
    xcb_window_t owner_ = 0;
    std::atomic<bool> reduceMotion_{false};
};

}  // namespace vorn::x11
