#pragma once
// What the window manager asks of the health pass and the healing of the windows it reads: the pass
// itself (on its timer, after a wake, on the user's retile), a window snapped back into its slot at
// once, debounced, or after it came back from the Dock, and the per-window marks dropped when a
// window leaves or hands its slot over. `DeskHealing` (Vorn/tiling) implements it and is made with
// the manager.
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskHealth {
public:
    virtual ~DeskHealth() = default;
    // The health pass: stands down while the desk restores, sleeps or is slid aside; else prunes,
    // releases and reads the managed windows and heals what the reads find.
    virtual void reconcile() = 0;
    // Writes each shown tile that is off its slot back into it.
    virtual void snapBack(const std::vector<WindowID>& ids) = 0;
    // The same for moves that come in bursts: one snap-back a moment after the last.
    virtual void scheduleSnapBack(WindowID id) = 0;
    // Reads the window back from the Dock and returns it to its slot when it came back elsewhere.
    virtual void returnFromDock(WindowID id) = 0;
    // Every mark the pass, the healing and the parking keep of a window that left.
    virtual void forget(WindowID id) = 0;
    // A tree leaf whose window now has a record is no phantom.
    virtual void leafClaimed(WindowID id) = 0;
    // A window went full screen (its slot is held, the chrome stands down) or came back from it (into
    // its slot); nothing when it already was so.
    virtual void fullScreenChanged(WindowID id, bool fullScreen) = 0;
};

}  // namespace vorn
