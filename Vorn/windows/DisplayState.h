#pragma once
// One tracked display: its nine workspaces, the current one, the last arrangement and the frames in
// effect, its chrome windows, and its full and visible frames in desk coordinates (top-left origin,
// y downwards). It answers the tiling area (the visible frame less the chrome of the look in force),
// the strip kept for the Dock and the arrangement of the current workspace. Main thread only.
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Platform/desk/NSScreen.h"
#include "Vorn/windows/WorkspaceState.h"
#include "VornCore/layout/Arrangement.h"

namespace vorn {

class HandlesWindow;
class RailsWindow;
class ConsoleWindow;
class ConsoleWindows;

class DisplayState {
public:
    static constexpr int workspaceCount = 9;

    // Builds the workspaces (all `masterCenter` on an ultra-wide tiling area), the frames converted
    // with `primaryHeight`, and the chrome windows at the display's top-left corner; the console
    // comes from `consoles` (none: the display has no console).
    DisplayState(const NSScreen& screen, std::string key, double primaryHeight,
                 std::shared_ptr<ConsoleWindows> consoles = nullptr);
    ~DisplayState();
    DisplayState(const DisplayState&) = delete;
    DisplayState& operator=(const DisplayState&) = delete;

    const std::string key;
    NSScreen screen;
    std::array<std::shared_ptr<WorkspaceState>, workspaceCount> spaces;
    int current = 0;
    std::optional<Arrangement> lastArrangement;
    FrameMap effectiveFrames;
    CGRect bounds;
    CGRect visible;
    bool chromeVisible = false;

    RailsWindow& rails() { return *rails_; }
    HandlesWindow& handles() { return *handles_; }
    // The display's console chrome, made with the display and retired with it. Shared so that the
    // callbacks that need the display can hold what they act on.
    ConsoleWindow& console() { return *console_; }
    const std::shared_ptr<ConsoleWindow>& consolePtr() const { return console_; }

    WorkspaceState& currentSpace() { return *spaces[size_t(current)]; }
    // The visible frame less the chrome insets of the look in force, read at every call.
    Rect tilingArea() const;
    // The Dock's strip on this display from the Dock's preferences read now; none when it has none.
    std::optional<Rect> dockPass() const;
    // The current workspace laid out over the tiling area.
    Arrangement arrange(const Gaps& gaps);
    // The workspaces (0-8) holding at least one window.
    std::set<int> occupied() const;
    // Takes the screen's present frames (a resolution, arrangement or Dock change keeps the key):
    // bounds, visible frame and the chrome windows follow. True when anything changed.
    bool refreshGeometry(const NSScreen& now, double primaryHeight);
    // Takes the chrome off screen and closes it, for a display that goes.
    void retire();

private:
    std::unique_ptr<RailsWindow> rails_;
    std::unique_ptr<HandlesWindow> handles_;
    std::shared_ptr<ConsoleWindows> consoles_;
    std::shared_ptr<ConsoleWindow> console_;
};

}  // namespace vorn
