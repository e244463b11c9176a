#pragma once
// Focus follows the mouse, and the floats raised above the tiles, as a part of the desk: the
// pointer's moves looked at on the main loop and the window under a pointer come to rest focused
// (Vorn/windows/MouseFocus.cpp), the frontmost application's sheet or dialog that holds it back
// (RefreshModalState.cpp), and the floats raised in one fixed order after an activation
// (FloatRaise.cpp). Owned by the window manager and made with it; main thread only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class PointerMoves;
class DeskCore;

class MouseFocus {
public:
    explicit MouseFocus(DeskCore& wm);
    ~MouseFocus();
    MouseFocus(const MouseFocus&) = delete;
    MouseFocus& operator=(const MouseFocus&) = delete;

    // The desk whose windows the pointer focuses; it owns this part.
    DeskCore& wm;

    bool mouseFocusOn = true;
    // The pointer's moves drive mouse focus; the timer looks again once a moment that held focus
    // back (too soon, an animation, a drag) is over.
    std::unique_ptr<PointerMoves> pointerMoves;
    uint64_t mouseTimer = 0;
    Point lastMouse{-1, -1};
    double lastMouseAt = 0;
    std::optional<WindowID> mouseFocusHeldBy;
    bool modalPresent = false;
    uint64_t modalRequest = 0;  // the newest modal-state read; older answers are dropped
    // True while the ring is shown: mouse focus stands still.
    bool ringOpen = false;
    // When the keyboard last moved focus; mouse focus holds back for a moment after it.
    double lastKeyboardFocusAt = -1000;
    // Listens to the pointer's moves (called again, it starts over instead of running twice).
    void start();
    // The pointer at `at` (desk coordinates, top down), else where the desk has it now.
    void mouseMoved(std::optional<CGPoint> at = std::nullopt);
    // The console hover feed of the poll (the console of the display under the pointer).
    std::function<void(const std::string& display, Point)> consoleHover;
    // The window list of the console under a point, where the pointer changes nothing.
    std::function<std::optional<Rect>(Point)> consoleListRect;
    static std::optional<WindowID> topmostWindow(Point p, const std::set<WindowID>& skip);
    static bool overlayBlocksFocus(Point p, std::optional<WindowID> above);
    static std::optional<WindowID> floatBuriedBy(WindowID target, const std::set<WindowID>& floats);
    // Reads on the frontmost application's actor whether a sheet or dialog holds mouse focus back.
    void refreshModalState();

    // The floats raised after an activation: once per newly activated application, coalesced to
    // the next loop turn; at once after a display or Space change.
    pid_t lastActivatedPid = 0;
    bool floatRaisePending = false;
    void raiseFloats();
    void raiseFloatsSoon(pid_t activated);
    // The number of the latest raise in order (FloatRaise.h): a raise of an older number still
    // under way stops at its next step.
    uint64_t raiseChain = 0;
};

}  // namespace vorn
