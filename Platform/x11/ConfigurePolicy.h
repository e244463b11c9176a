#pragma once
// What the window manager answers a client that asks to move or resize its own window
// (ConfigureRequest). A window the manager has placed (a tile) stays where it is: the client is told
// so with a synthetic ConfigureNotify. A floating window, or one not yet placed, gets what it asked
// for (fitted to its size hints), and the move or resize is told to Accessibility observers as the
// application's own. A full-screen window keeps the screen. A window not managed (not mapped yet)
// gets exactly what it asked for, quietly.
#include <cstdint>
#include <optional>

#include "Platform/desk/CGGeometry.h"
#include "Platform/x11/SizeHints.h"

namespace vorn::x11 {

struct ConfigureRequest {
    std::optional<double> x, y, width, height;  // the fields the client set
};

struct ClientPlacement {
    bool managed = false;
    bool placed = false;  // the manager has set its frame
    bool floats = false;
    bool fullScreen = false;
};

struct ConfigureDecision {
    bool grant = false;   // false: a synthetic ConfigureNotify tells the client its unchanged frame
    CGRect frame;         // where the window is afterwards
    bool moved = false;   // AXWindowMoved is posted
    bool resized = false; // AXWindowResized is posted
};

ConfigureDecision decideConfigure(const ClientPlacement& client, CGRect current, const ConfigureRequest& request,
                                  const SizeHints& hints);

// Whether a ConfigureNotify may tell the manager where a managed window stands. X numbers the requests
// of a connection, and an event carries the number of the last request of its receiving connection that
// the server had handled when it made the event. A notify numbered before the manager's latest request
// that set (or read) the window's geometry shows a frame that request has already replaced, and the
// request's own notify is still to come: taken as news, it would put the window back where it was in
// the manager's table (so the next write would build on the old place) and post moves that never
// happened. The numbers wrap, so they are compared as a signed difference.
bool notifyIsCurrent(uint32_t notifySequence, uint32_t frameRequest);

}  // namespace vorn::x11
