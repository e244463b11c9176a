#pragma once
// What the agent side asks of the desk's windows: its tiles put on the desk and taken off, a window
// brought forward or moved to a workspace, the workspace a window is on, the window a process tree
// anchors, the flash on every console, the blocked agents in the consoles' comms pads, the bridge
// board's window for the layout pass, and a file opened in the document viewer. Declared here in the
// agent side's terms so that its parts need no window manager; `agentdesk/DeskAgentWindows` is the
// desk's implementation. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/layout/Geometry.h"

namespace vorn {

class Window;

class AgentWindows {
public:
    virtual ~AgentWindows() = default;
    // One of the agent side's own windows made a tile of the display the user is at, and taken off
    // the desk again.
    virtual void addTile(const std::shared_ptr<Window>& window, const std::string& name) = 0;
    virtual void removeTile(WindowID id) = 0;
    // Brings a managed window forward (its workspace shown first when needed).
    virtual void goTo(WindowID id) = 0;
    // Moves a tile to another workspace (0-based) of its display; the workspace of a managed window.
    virtual void moveToWorkspace(WindowID id, int workspace) = 0;
    virtual std::optional<int> workspaceOf(WindowID id) = 0;
    // The managed window of the first of these processes that has one, else the focused window.
    virtual std::optional<WindowID> anchorWindow(const std::vector<int32_t>& pids) = 0;
    virtual void scheduleLayout() = 0;
    virtual void flash(const std::string& text) = 0;
    // The projects of the agents waiting on the user, shown in every console's comms pad.
    virtual void showBlocked(const std::vector<std::string>& names) = 0;
    // The bridge board's window while the board is open, which the layout pass gives its minimum.
    virtual std::optional<WindowID> bridgeWindow() = 0;
    virtual void setBridgeWindow(std::optional<WindowID> id) = 0;
    virtual void showDocument(const std::string& path) = 0;
};

}  // namespace vorn
