#pragma once
// Following focus: a tile of a hidden workspace that the user brought forward (from the Dock, the
// application switcher, a notification) pulls its display's view to that workspace, unless the view
// just changed (the quiet time), the status menu is open, another application came forward meanwhile
// or the application's focus has moved to another of its windows. Its operations are the tiling's
// (Vorn/tiling/FocusFollow.cpp). Made with the desk's workspaces; main thread only.
#include <algorithm>
#include <optional>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;
struct Managed;

class FocusFollow {
public:
    explicit FocusFollow(DeskCore& desk) : desk(desk) {}
    FocusFollow(const FocusFollow&) = delete;
    FocusFollow& operator=(const FocusFollow&) = delete;

    // True while the status menu is open: a window that comes forward then does not pull the view.
    bool menuOpen = false;
    // Focus must not switch workspaces before this media time.
    double quietUntil = 0;
    // Keeps focus from switching workspaces until `until` at least.
    void quietTill(double until) { quietUntil = std::max(quietUntil, until); }
    // The record and display of a window whose hidden workspace a focus change may show; none when
    // the view must stay (restoring, dormant, away, exempt, shown, menu open, quiet time).
    struct Followable {
        Managed* window;
        DisplayState* display;
    };
    std::optional<Followable> followable(WindowID id);
    // Shows the workspace of a window that gained focus, 0.15 s later if still wanted.
    void follow(WindowID id);

private:
    DeskCore& desk;
};

}  // namespace vorn
