#pragma once
// The workspaces and the parking as a part of the desk: the switch of the active display's workspace
// with its tiles and floats parked and the new one's floats brought back, a focused window followed
// to its hidden workspace, workspace 1 refilled when it runs empty, the parking corners, the
// exchange of two tiles, a tile moved to another workspace and the floats summoned. Its operations are the tiling's (Vorn/tiling/SwitchWorkspace.cpp,
// MoveFocused.cpp, FollowToWorkspace.cpp, CollapseToHome.cpp, Parking.cpp, SwapTiles.cpp), the
// workspace cycle (Vorn/windows/CycleWorkspace.cpp) and the window moves (Vorn/desk/MoveWindow.cpp,
// SummonFloats.cpp). Owned by the window manager and made with it; main thread only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Geometry.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DisplayState;
class DeskCore;
class UserActions;
struct Managed;

class DeskWorkspaces {
public:
    explicit DeskWorkspaces(DeskCore& wm) : wm(wm) {}
    DeskWorkspaces(const DeskWorkspaces&) = delete;
    DeskWorkspaces& operator=(const DeskWorkspaces&) = delete;

    // The desk whose workspaces these are; it owns this part.
    DeskCore& wm;

    // True while the status menu is open: a window that comes forward then does not pull the view.
    bool vornMenuOpen = false;
    // Focus must not switch workspaces before this media time.
    double followQuietUntil = 0;
    // The shown workspace (from 1) of the display just switched, for the status mark.
    std::function<void(int shown)> shownWorkspaceChanged;
    // Shows workspace `n` (0-based) on the active display; the old workspace's tiles and floats are
    // parked, the new one's floats come back.
    void switchWorkspace(int n);
    // The same on `display`, wherever the user is (another program asked for it).
    void switchWorkspace(DisplayState& display, int n);
    // Steps through the active display's occupied workspaces (and its current one), wrapping; with
    // only the current one, to the next workspace number. Switches through `actions`, as the user's
    // own switch does.
    void cycleWorkspace(int step);
    // The user's actions (the shell's, installed when the parts are made; tests record them); none:
    // the cycle does nothing.
    std::shared_ptr<UserActions> actions;
    // Where each parked float of a hidden workspace was when its workspace was left.
    std::map<WindowID, Rect> floatHomes;
    // The floats (exempt ones aside) that belong to a workspace of the display.
    std::vector<WindowID> floatsOf(const DisplayState& display, int workspace) const;
    void parkFloats(DisplayState& display, int workspace);
    void returnFloats(DisplayState& display, int workspace);
    // Swaps the focused tile with its nearest neighbour in a direction: 0 up, 1 down, 2 left, 3 right.
    void moveFocused(int direction);
    // The record and display of a window whose hidden workspace a focus change may show; none when
    // the view must stay (restoring, dormant, away, exempt, shown, menu open, quiet time).
    struct Followable {
        Managed* window;
        DisplayState* display;
    };
    std::optional<Followable> followable(WindowID id);
    // Shows the workspace of a window that gained focus, 0.15 s later if still wanted.
    void followToWorkspace(WindowID id);
    // Pulls the first non-empty workspace into workspace 1 when workspace 1 ran empty; true when
    // anything moved.
    bool collapseToHome(DisplayState& display, const std::string& reason);
    // The top-left origin at which `display` parks a window of the given size.
    Point parkingOrigin(const DisplayState& display, double width, double height) const;
    // Moves one window to its display's parking corner, keeping its size (`size` when the caller
    // knows it better than `knownFrames`). A window with neither native window nor element stays.
    void park(WindowID id, std::optional<CGSize> size = std::nullopt);
    // The display whose corner parks the windows of display `key`: itself, or while its removal
    // waits, the first display still on screen.
    const DisplayState* parkingDisplay(const std::string& key) const;
    // Parks again every window of the display's hidden workspaces (tiles and the floats that belong
    // there).
    void parkHidden(const DisplayState& display);
    // Every tracked display's visible frame, in `displayOrder`: drift is judged against all of them.
    std::vector<Rect> visibleFrames() const;
    // Exchanges two tiles of the display's current workspace with their centre membership and
    // weights; callers run the layout pass.
    void swapTiles(WindowID a, WindowID b, DisplayState& display);
    // Moves a window to another workspace (0-based) of its display, parked when that one is hidden (a
    // float with its frame); an exempt one, unknown id, own workspace or index out of range, nothing.
    void moveWindow(WindowID id, int workspace);
    // Moves a tile to a workspace of another display (a pager's or wmctrl's desktop there), as a tile
    // dropped onto another display goes, but onto that workspace; on its own display, moveWindow. A
    // float stays: it goes to another display by a drag, which carries its frame there.
    void moveWindowToDisplay(WindowID id, DisplayState& target, int workspace);
    // Activates every application with floating windows and raises those windows.
    void summonFloats();
};

}  // namespace vorn
