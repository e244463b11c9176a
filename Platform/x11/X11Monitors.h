#pragma once
// The monitors of an X screen, from RandR 1.5 where the server has it (else the screen is one
// display), each with what its EDID says of it and its refresh rate; and the notices of their changes.
#include <xcb/xcb.h>

#include <string>
#include <vector>

#include "Platform/x11/MonitorLayout.h"
#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11Monitors {
public:
    explicit X11Monitors(X11Connection& x) : x_(x) {}

    // Asks for RandR's notices of the monitors' changes (they reach a manager as the root's
    // ConfigureNotify too).
    void watch();
    // Whether `event` says the monitors may have changed.
    bool changed(const xcb_generic_event_t* event) const;
    // The monitors as they are now, sorted (the primary first); never none.
    std::vector<Monitor> read();
    // Whether an output of this name is a laptop's own panel.
    static bool builtin(const std::string& name);

private:
    X11Connection& x_;
    bool randr_ = false;
    uint8_t firstEvent_ = 0;
};

}  // namespace vorn::x11
