#pragma once
// The workspaces and the parking as a part of the desk, made of small parts each with a header of
// its own: the parking (`WindowParking`), the floats of hidden workspaces (`WorkspaceFloats`), the
// focus follow (`FocusFollow`), the switch (`WorkspaceSwitch`), a window moved to another workspace
// (`WindowMoves`) and the workspace cycle (`WorkspaceCycler`). The tile exchange, the move of the
// focused tile, the home collapse and the floats summoned keep nothing and are functions with
// headers of their own (`SwapTiles.h`, `MoveFocusedTile.h`, `CollapseToHome.h`, `SummonFloats.h`).
// The three operations below are the ones most of the desk calls. Owned by the window manager and
// made with it; main thread only.
#include <optional>

#include "Platform/graphics/Geometry.h"
#include "Vorn/windows/FocusFollow.h"
#include "Vorn/windows/WindowMoves.h"
#include "Vorn/windows/WindowParking.h"
#include "Vorn/windows/WorkspaceCycler.h"
#include "Vorn/windows/WorkspaceFloats.h"
#include "Vorn/windows/WorkspaceSwitch.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class DeskCore;
class DisplayState;

class DeskWorkspaces {
public:
    explicit DeskWorkspaces(DeskCore& desk)
        : parking(desk),
          floats(desk, parking),
          follow(desk),
          switcher(desk, parking, floats, follow),
          moves(desk, parking, floats),
          cycler(desk) {}
    DeskWorkspaces(const DeskWorkspaces&) = delete;
    DeskWorkspaces& operator=(const DeskWorkspaces&) = delete;

    WindowParking parking;
    WorkspaceFloats floats;
    FocusFollow follow;
    WorkspaceSwitch switcher;
    WindowMoves moves;
    WorkspaceCycler cycler;

    // Shows workspace `n` (0-based) on the active display, or on `display` wherever the user is.
    void switchWorkspace(int n) { switcher.show(n); }
    void switchWorkspace(DisplayState& display, int n) { switcher.show(display, n); }
    // Moves a window to another workspace (0-based) of its display (`WindowMoves::toWorkspace`).
    void moveWindow(WindowID id, int workspace) { moves.toWorkspace(id, workspace); }
    // Moves one window to its display's parking corner (`WindowParking::park`).
    void park(WindowID id, std::optional<CGSize> size = std::nullopt) { parking.park(id, size); }
};

}  // namespace vorn
