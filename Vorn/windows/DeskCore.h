#pragma once
// The core the window manager is built on, which the desk's parts and passes share: the managed
// windows with their applications' elements and actors, the displays with their workspaces, the
// write bookkeeping and the life-cycle flags every pass reads, and the few calls nearly every
// operation makes (a layout pass, a save, the display of a window or of the user, the focus). A file
// that needs no more of the desk than this includes this header, not the window manager's, so that a
// change to the manager's own operations does not reach it. Main thread only.
#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXUIElement.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/Managed.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class AppConfig;
class Animator;
class AXActor;

class DeskCore {
public:
    DeskCore(const DeskCore&) = delete;
    DeskCore& operator=(const DeskCore&) = delete;
    virtual ~DeskCore();

    // ---- Windows and applications.
    std::map<WindowID, Managed> windows;
    std::map<pid_t, AXUIElementRef> apps;
    std::map<pid_t, std::shared_ptr<AXActor>> actors;
    std::map<WindowID, Rect> knownFrames;
    std::map<WindowID, Rect> lastTarget;
    std::map<pid_t, WindowID> appFocused;
    std::optional<WindowID> focused;
    std::vector<WindowID> mru;
    std::map<WindowID, double> minimisedAt;
    std::set<std::string> exemptApps;
    std::set<WindowID> chromeIDs;

    // ---- Displays and layout.
    std::map<std::string, std::unique_ptr<DisplayState>> displays;
    std::vector<std::string> displayOrder;
    double primaryHeight = 0;
    GapScale gapScale = GapScale::full;
    bool chromeOn = true;
    bool layoutPending = false;
    std::optional<WindowID> pendingInsertNeighbour;
    // The bridge board's window while the board is open, which the layout pass gives its minimum (the
    // agent side sets it).
    std::optional<WindowID> bridgeWindow;

    // ---- Write bookkeeping (media times).
    std::map<WindowID, double> lastWrite;
    std::map<WindowID, double> userResizedAt;
    std::map<WindowID, double> selfMoveAt;
    std::map<WindowID, double> selfMoveLoggedAt;

    // ---- Life cycle.
    bool restoring = false;
    bool dormant = false;
    double wokeAt = -1000;

    // ---- Owned services.
    const std::shared_ptr<Animator> animator;
    // Where the commands write their settings back (the shared configuration when none is given).
    AppConfig* configService = nullptr;
    AppConfig& configFile();

    // The process's actor, made on first use; a later name does not rename it.
    std::shared_ptr<AXActor> actor(pid_t pid, const std::string& name);

    // ---- Displays.
    // The display whose bounds hold the frame's centre, else the first it overlaps; none otherwise.
    DisplayState* displayFor(const Rect& frame);
    // The display of a managed window; none for an unknown window.
    DisplayState* display(WindowID id);
    // The display the user is at: the focused window's, else the one under the pointer, else the
    // first in order.
    DisplayState* activeDisplay();
    std::optional<Rect> activeTilingArea();
    // The first display in order; none when there is none.
    DisplayState* mainDisplay();
    // The configured gaps at the current gap scale.
    Gaps scaledGaps() const;
    // The window's frame now, top-left coordinates; none when unknown.
    std::optional<Rect> currentFrame(const Managed& window);

    // ---- What the window manager does for every part (its layout pass, its save, its focus).
    // A layout pass of every display soon (coalesced), or now.
    virtual void scheduleLayout() = 0;
    virtual void applyLayout(bool animated) = 0;
    virtual void applyLayout(DisplayState& display, bool animated, bool persistAfter) = 0;
    // Saves the desk state (debounced).
    virtual void persist() = 0;
    virtual void focusWindow(WindowID id, bool raise) = 0;

    RunLoop& loop() { return loop_; }

protected:
    explicit DeskCore(RunLoop& loop);
    RunLoop& loop_;
};

}  // namespace vorn
