#pragma once
// The desk object, built on the desk's core (DeskCore.h: the managed windows, the displays and their
// workspaces, the applications' elements and actors, the write bookkeeping, the animator): the
// operations the manager keeps itself (display sync, discovery, the layout pass, the chrome, focus,
// start and configuration) and the parts made with it, each with a header of its own (observation,
// placement, size check, workspaces, desk state, desk commands). One instance, owned by a
// shared_ptr; every timer, delayed step, actor completion and notification it hands out holds it
// weakly and does nothing once it is gone. Main thread only.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/base/CommandResult.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskProfiles.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/EventPublisher.h"
#include "Vorn/windows/LayoutModel.h"
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class Window;
class AXActor;
class BarDragTap;
class DeskCommands;
class DeskDrags;
class DeskPersistence;
class DeskPlacement;
class DeskObservation;
class DeskSizes;
class DeskWorkspaces;
class DeskHealing;
class DeskHealth;
class DeskNavigation;
// The parts of the manager and the consoles it owns.
class MouseFocus;
class DeskDormancy;
class ThemeLookHost;
// The desk's services.
class DeskServiceHooks;
class DeskWeatherHooks;
class AgentSideHooks;
class TileProfiles;
struct CommandResult;
// The own panels and tiles, the looks, and the services the agent-facing verbs reach.
class DeskTiles;
class DeskOwnTiles;
class DeskLooks;

class WindowManager : public DeskCore, public std::enable_shared_from_this<WindowManager> {
public:
    // Knows the connected displays (first display sync done) and manages no window yet.
    static std::shared_ptr<WindowManager> make(RunLoop& loop = RunLoop::main());
    // Releases the fields only: nothing is stopped or closed (the timers find the manager gone).
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // ---- The windows, the displays, the write bookkeeping and the life-cycle flags are the core's
    // (DeskCore.h); what only the manager's own operations keep follows.
    bool radiiLogged = false;
    bool warnedColumnFloor = false;
    uint64_t latencyTimer = 0;

    // Connects the animator to the actors and the size check, starts the 30 s latency line, and
    // discovers the regular applications' windows; `discovered` runs when every application reported.
    void start(std::function<void()> discovered = nullptr);

    // One latency line per application with writes since its last line.
    void logLatencies();

    // ---- Displays (SyncDisplays.cpp).
    // Brings `displays` in step with the screens: new displays get a state and chrome, known ones
    // show their chrome again; then the configuration re-resolves and a layout pass is scheduled.
    void syncDisplays() override;
    // The status menu's layout choice for the active display's current workspace.
    void setLayoutKind(LayoutKind kind);

    // ---- Discovery (Discovery.cpp).
    void discoverAll(std::function<void()> completion = nullptr);
    void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr) override;
    // Takes a probed window under management; true when it is not on screen yet and may be looked
    // at again.
    bool consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                  const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actor);

    // ---- Layout pass (Vorn/tiling/LayoutPass.cpp).
    void scheduleLayout() override;
    void applyLayout(bool animated) override;
    void applyLayout(DisplayState& display, bool animated, bool persistAfter) override;
    void settled(WindowID id);
    void persist() override;
    int persistCount() const { return persistCount_; }
    // The layout passes run so far (each display counts once).
    int passCount() const { return passCount_; }

    // ---- Chrome (Vorn/tiling/RenderChrome.cpp).
    void renderChrome(DisplayState& display, bool animated) override;
    // Where the focus ring goes on a display: the focused tile's slot and corner radius in the plain
    // or cassette look; none when no ring shows there.
    struct RingPlace {
        Rect rect;
        double radius = 0;
    };
    using FocusRing = std::optional<RingPlace>;
    FocusRing plainFocusRect(DisplayState& display);
    void refreshRadii() override;
    // The chrome windows' numbers (Vorn/console/ChromeRefresh.cpp).
    void refreshChromeIDs();

    // ---- Observation (Vorn/windows/DeskObservation.h: the workspace, screen and lock handlers, the
    // Accessibility observers and what their notifications do to the managed windows), made with
    // the manager; the window set's own changes stay here (Vorn/windows/Observation.cpp).
    void remove(WindowID id) override;
    void storeWindow(Managed record) override;
    // Takes a record out (the change action runs when there was one).
    std::optional<Managed> eraseWindow(WindowID id);
    // Every per-window entry of `id` except `minimisedAt` and `leftCentre`, which are read after the
    // window left.
    void dropWindowState(WindowID id);

    // ---- Focus (Vorn/windows/Focus.cpp).
    void updateFocus();
    void readFocusedWindow(pid_t pid, std::function<void(std::optional<WindowID>)> done) override;
    void setFocused(std::optional<WindowID> id) override;
    // The `windows` event for windows that joined or left the managed set (each list sorted here).
    void windowsChanged(std::vector<WindowID> added, std::vector<WindowID> removed);
    // The same for a change of the whole map from the keys `before` to the present ones.
    void windowsChangedFrom(const std::set<WindowID>& before);
    void focusWindow(WindowID id, bool raise) override;

    // ---- Placement (Vorn/windows/DeskPlacement.h: the rules, the priority, the leaf a new window takes,
    // the centred overlay) and the size check with the minimums (Vorn/windows/DeskSizes.h), made with
    // the manager.

    // ---- Desk observability (EnterDormancy.cpp; dormancy, full-screen spaces and the Dock's modes
    // are the `dormancy` part), display changes (SyncDisplays.cpp, RemoveDisplay.cpp), the bar event tap (BarDragTap.h, BarTapHooks.cpp) and mouse focus
    // (MouseFocus.h).
    // The session dictionary's lock entry: a boolean as it is, an integer as non-zero; false when
    // the dictionary or the entry is missing or of another type.
    static bool screenLocked(const std::optional<CFDictionary>& session);
    // The lock and sleep state read fresh from the window server.
    Observability observability() const override;
    // Hands the bar tap the chrome's hit-test data of every display (after every chrome redraw).
    void feedBarTap();
    void publishConsoleRects() override;
    bool flapReapPending = false;
    void removeDisplay(const std::string& key);
    void scheduleFlapReap();
    // Installs the tap's twelve callbacks, each holding this manager weakly
    // (Vorn/tiling/BarTapCallbacks.cpp: most go to the drags).
    void installBarTapCallbacks();
    // The consoles' window numbers while the consoles are not the displays' own: chrome, like the
    // rails and the handles.
    std::function<std::vector<WindowID>()> consoleWindowIDs;

    // ---- Operations defined in files named after them across the desk's folders.
    // What the user's resize or move of a tile means, given the frame read back.
    void userResizeRead(WindowID id, std::optional<Rect> frame, bool fullScreen, const Managed& before);
    void userMoveRead(WindowID id, std::optional<Rect> frame);
    // The bar tap's flags: a bar drag under way; the user's hand on a window.
    bool isDragging() const override;
    bool handOnWindow() const override;
    // The dragged gesture ended: each held drag's window is read and its move or resize taken.
    void handLifted();
    // Every display's focus ring where `plainFocusRect` puts it.
    void refreshFocusRings() override;

    // ---- Start-up, configuration and shutdown (Vorn/windows/Start.cpp, ConfigApply.cpp).
    // The second phase of start, when the first discovery reported: restore, focus, the reconcile
    // timer, the panels, the start line.
    void completeStart();
    // Adopts a reloaded configuration while the desk runs.
    void apply(const VornConfig& config);
    // What a reload reaches beyond the desk, installed with the service clients: the action ring
    // armed again (posted). None: nothing more is done.
    std::function<void()> armRing;
    // Takes a tile off the desk for good: out of every tree and every per-window map, brought on
    // screen first when it was parked.
    void release(WindowID id);
    // The chrome power-up on every display, then a layout pass.
    void powerUp(const std::string& reason) override;
    bool applyShape(const std::string& spec, DisplayState& display, bool persistToConfig) override;

    // ---- Own tiles, exempt applications and window references (Vorn/windows/OwnTiles.cpp,
    // Exempt.cpp, WindowReference.cpp, ReleaseForQuit.cpp).
    // Makes one of the system's own windows a tile of the display the user is at.
    void addNative(const std::shared_ptr<Window>& window, const std::string& name) override;
    void toggleExempt(const std::optional<std::string>& bundle, std::optional<WindowID> windowID) override;
    void toggleExemptFocused();
    // Replaces the exempt set and writes it to the configuration file.
    void setExemptApps(std::set<std::string> apps);
    void closeOwnTile(const Managed& record) override;
    std::optional<WindowID> resolveWindow(const std::string& text) override;
    bool swapWindows(WindowID a, WindowID b) override;
    // Brings parked and off-screen windows back before the application quits; the count written.
    int releaseWindowsForQuit();

    // ---- Toggles (Vorn/windows/Toggles.cpp).
    // The active workspace's layout kind flips between dwindle and master-centre.
    void toggleLayout();
    // The gap scale cycles full → half → off → full on every display.
    void toggleGaps();
    // The chrome shows or hides on every display.
    void toggleChrome();
    // Focus moves `offset` tiles along the active workspace, wrapping around.
    void focus(int offset);

    // ---- Desk input (Vorn/tiling/UserDrags.cpp): the user's moves and resizes.
    void userResized(WindowID id, const Rect& frame);
    void userMoved(WindowID id, const Rect& frame);
    void pinAction(WindowID id, bool pinned) override;
    void tileFloating(WindowID id, int workspace) override;
    // The display whose bounds hold the point (none when none does), and the same falling back to
    // the main display.
    DisplayState* displayUnder(Point p);
    DisplayState* displayUnderOrMain(Point p);
    bool pinnedOf(WindowID id) override;

    // The parts made with the manager: the consoles, the agent side, the services and the own tiles
    // (tests replace the services' clients).
    void makeServiceClients();
    // Closes the panel a window belongs to, or presses another application's close button.
    void closePanel(WindowID id);
    bool chromeShown() const override;
    std::weak_ptr<DeskCore> weakCore() override { return weak_from_this(); }

    // Whether the manager heard of screen changes since it was made (the observation's handlers
    // then need not).
    bool watchesScreens() const { return screensObserver_.active(); }

private:
    explicit WindowManager(RunLoop& loop);
    void init();
    bool snapWindows() const;
    void writeFrame(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                    std::optional<CGSize> size);

    NotificationCenter::Observation screensObserver_;
    int persistCount_ = 0;
    int passCount_ = 0;
};

}  // namespace vorn
