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
    void syncDisplays();
    // The status menu's layout choice for the active display's current workspace.
    void setLayoutKind(LayoutKind kind);

    // ---- Discovery (Discovery.cpp).
    void discoverAll(std::function<void()> completion = nullptr);
    void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr);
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
    void renderChrome(DisplayState& display, bool animated);
    // Where the focus ring goes on a display: the focused tile's slot and corner radius in the plain
    // or cassette look; none when no ring shows there.
    struct RingPlace {
        Rect rect;
        double radius = 0;
    };
    using FocusRing = std::optional<RingPlace>;
    FocusRing plainFocusRect(DisplayState& display);
    // The managed windows' corner radii from the window server, when it tells them.
    void refreshRadii();
    // The chrome windows' numbers (Vorn/console/ChromeRefresh.cpp).
    void refreshChromeIDs();

    // ---- Observation (Vorn/windows/DeskObservation.h: the workspace, screen and lock handlers, the
    // Accessibility observers and what their notifications do to the managed windows), made with
    // the manager; the window set's own changes stay here (Vorn/windows/Observation.cpp).
    const std::unique_ptr<DeskObservation> observation;
    void remove(WindowID id);
    // Stores a record (the `windows` change action runs when the key is new).
    void storeWindow(Managed record);
    // Takes a record out (the change action runs when there was one).
    std::optional<Managed> eraseWindow(WindowID id);
    // Every per-window entry of `id` except `minimisedAt` and `leftCentre`, which are read after the
    // window left.
    void dropWindowState(WindowID id);

    // ---- Focus (Vorn/windows/Focus.cpp).
    // Where the `focus` and `windows` events go; none: nobody listens.
    std::shared_ptr<EventPublisher> events;
    void updateFocus();
    // On the application's actor: the window it says has the focus now; none when it has no focused
    // window or is not known here. `done` runs on the main thread.
    void readFocusedWindow(pid_t pid, std::function<void(std::optional<WindowID>)> done);
    // Assigns `focused` and runs its change actions (most-recent order, rings, the `focus` event).
    void setFocused(std::optional<WindowID> id);
    // The `windows` event for windows that joined or left the managed set (each list sorted here).
    void windowsChanged(std::vector<WindowID> added, std::vector<WindowID> removed);
    // The same for a change of the whole map from the keys `before` to the present ones.
    void windowsChangedFrom(const std::set<WindowID>& before);
    void focusWindow(WindowID id, bool raise) override;

    // ---- Placement (Vorn/windows/DeskPlacement.h: the rules, the priority, the leaf a new window takes,
    // the centred overlay) and the size check with the minimums (Vorn/windows/DeskSizes.h), made with
    // the manager.
    const std::unique_ptr<DeskPlacement> placement;
    const std::unique_ptr<DeskSizes> sizes;

    // ---- Desk observability (EnterDormancy.cpp; dormancy, full-screen spaces and the Dock's modes
    // are the `dormancy` part), display changes (SyncDisplays.cpp, RemoveDisplay.cpp), the bar event tap (BarDragTap.h, BarTapHooks.cpp) and mouse focus
    // (MouseFocus.h).
    struct Observability {
        bool observable = true;
        bool locked = false;
        bool asleep = false;
    };
    // The session dictionary's lock entry: a boolean as it is, an integer as non-zero; false when
    // the dictionary or the entry is missing or of another type.
    static bool screenLocked(const std::optional<CFDictionary>& session);
    // The lock and sleep state read fresh from the window server.
    Observability observability() const;
    // Hands the bar tap the chrome's hit-test data of every display (after every chrome redraw).
    void feedBarTap();
    // Hands the bar tap every console's click rectangles and window rows (after the rows change).
    void publishConsoleRects();
    // The snapshot taken on entering dormancy and the recoveries after the wake and the restart: the
    // tile profiles, installed with them (tests record the calls instead).
    std::shared_ptr<DeskProfiles> profiles;
    std::set<std::string> pendingDisplayRemovals;
    bool flapReapPending = false;
    void removeDisplay(const std::string& key);
    void scheduleFlapReap();
    // Where rail clicks go: the console of the display holding the point (set by whoever owns the
    // consoles); none: nowhere.
    std::function<void(Point, bool shift)> railClick;
    std::function<void(Point)> railRightClick;
    const std::unique_ptr<BarDragTap> barTap;
    // Installs the tap's twelve callbacks, each holding this manager weakly
    // (Vorn/tiling/BarTapCallbacks.cpp: most go to the drags).
    void installBarTapCallbacks();
    // Mouse focus and the floats' raise (Vorn/windows/MouseFocus.h), made with the manager.
    const std::unique_ptr<MouseFocus> mouseFocus;
    // Dormancy, full-screen spaces and the Dock's modes (Vorn/windows/DeskDormancy.h), made with the
    // manager.
    const std::unique_ptr<DeskDormancy> dormancy;
    // The consoles' window numbers while the consoles are not the displays' own: chrome, like the
    // rails and the handles.
    std::function<std::vector<WindowID>()> consoleWindowIDs;

    // ---- Operations defined in files named after them across the desk's folders.
    // Start-up's later work: the side services it begins (Vorn/desk/StartServices.cpp).
    void startServices();
    // What the user's resize or move of a tile means, given the frame read back.
    void userResizeRead(WindowID id, std::optional<Rect> frame, bool fullScreen, const Managed& before);
    void userMoveRead(WindowID id, std::optional<Rect> frame);
    // The bar tap's flags: a bar drag under way; the user's hand on a window.
    bool isDragging() const;
    bool handOnWindow() const;
    // A dragged gesture is under way as the main loop hears it: set when the tap tells the press
    // became a drag, cleared at its release (`handLifted`), so the window reports posted between the
    // two belong to the drag however late the main loop reads them.
    bool handDragging = false;
    // Windows the user's hand drags while the button is down, true for a resize (else a move); what
    // the drag means is decided once, where it ends (`handLifted`).
    std::map<WindowID, bool> heldDrags;
    // The dragged gesture ended: each held drag's window is read and its move or resize taken.
    void handLifted();
    // Every display's focus ring where `plainFocusRect` puts it.
    void refreshFocusRings();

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
    void powerUp(const std::string& reason);
    // Lays the display's current workspace out as a desk shape ("3C 1R 2L"…); false for a bad text.
    bool applyShape(const std::string& spec, DisplayState& display, bool persistToConfig);

    // ---- Own tiles, exempt applications and window references (Vorn/windows/OwnTiles.cpp,
    // Exempt.cpp, WindowReference.cpp, ReleaseForQuit.cpp).
    // Makes one of the system's own windows a tile of the display the user is at.
    void addNative(const std::shared_ptr<Window>& window, const std::string& name);
    // Exempts an application or tiles it again; re-tiles one floating window; closes an own tile.
    void toggleExempt(const std::optional<std::string>& bundle, std::optional<WindowID> windowID);
    void toggleExemptFocused();
    // Replaces the exempt set and writes it to the configuration file.
    void setExemptApps(std::set<std::string> apps);
    // Closes an own tile as its console row's toggle does.
    void closeOwnTile(const Managed& record);
    // The closers of own tiles that belong to other parts of the desk, by window title; each part
    // registers its own when it is made.
    std::map<std::string, std::function<void()>> ownTileClosers;
    // A window number, or a prefix of an application name; none for nothing (or for "").
    std::optional<WindowID> resolveWindow(const std::string& text);
    bool swapWindows(WindowID a, WindowID b);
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

    // ---- Workspaces and parking (Vorn/windows/DeskWorkspaces.h: the workspace switch and cycle, the
    // follow to a hidden workspace, the parking corners, the home check, the tile exchange), made with
    // the manager.
    const std::unique_ptr<DeskWorkspaces> workspaces;

    // ---- The health pass and the healing (Vorn/tiling/DeskHealing.h), made with the manager; what
    // this manager asks of it goes through `health`, the same part.
    // The 2 s health pass's timer, made when the start-up restore is done.
    uint64_t reconcileTimer = 0;
    std::shared_ptr<DeskHealing> healing;
    std::shared_ptr<DeskHealth> health;

    // ---- Desk input: the desk commands (Vorn/windows/DeskCommands.h), made with the manager, and the
    // user's moves, resizes and drags (Vorn/tiling/UserDrags.cpp).
    const std::unique_ptr<DeskCommands> commands;
    // Runs a desk action the way the application does (set by the application at start-up).
    std::function<void(Hotkeys::Action)> performAction;
    // The console chrome of the displays; none: nothing is shown.
    std::shared_ptr<ConsoleSink> consoleSink;
    // The user's drags and the trade (Vorn/tiling/DeskDrags.h), made with the manager.
    std::shared_ptr<DeskDrags> drags;
    // The find panel's toggle at an anchor (screen coordinates), which the desk's `showFind` hands
    // over to; the shell installs `navigation`'s. (The layout picker card and the usage meters' live
    // switch go to `services`.)
    std::function<void(const CGRect& anchor)> toggleFinder;

    void userResized(WindowID id, const Rect& frame);
    void userMoved(WindowID id, const Rect& frame);
    void pinAction(WindowID id, bool pinned);
    void tileFloating(WindowID id, int workspace);
    // The display whose bounds hold the point (none when none does), and the same falling back to
    // the main display.
    DisplayState* displayUnder(Point p);
    DisplayState* displayUnderOrMain(Point p);

    // ---- The desk state (Vorn/windows/DeskPersistence.h: the capture and the save, the state read at
    // start, the restore of the layouts and the windows, the layout export), made with the manager;
    // and the tile profiles.
    const std::unique_ptr<DeskPersistence> persistence;
    // The named tile profiles and the desk recovery (Vorn/desk/TileProfiles.h), made with the
    // manager.
    std::shared_ptr<TileProfiles> tileProfiles;

    // ---- The find panel, the tabs and the action ring (Vorn/ring/DeskNavigation.h), made with the
    // manager; this manager reaches it only through `toggleFinder` and `armRing`.
    std::shared_ptr<DeskNavigation> navigation;
    // Operations the console, the verbs, the find panel and the ring call: the workspace switch
    // (this manager's own unless a test records it) and the look and palette switches (none until
    // the look switch connects them).
    struct DeskHooks {
        std::function<void(int)> switchWorkspace;              // workspace index, 0-based
        ThemeLookHost* themeHost = nullptr;
    };
    DeskHooks hooks;

    // Whether a window is pinned to the centre.
    bool pinnedOf(WindowID id);

    // ---- Consoles (Vorn/console/DeskConsoleWindows.h, made with the manager): the displays'
    // console windows, their slots' wiring, the window rows' menus, the cards the slots open, the
    // Command-W monitor, and what the consoles show (window lists, bars, the seam band, a new look,
    // the flashes). This is all the manager holds of them; `deskConsoleWindows` finds the part.
    std::shared_ptr<ConsoleWindows> consoleWindows;

    // ---- The desk's services (Vorn/tiles/DeskServiceParts.h: the service panels, the usage meters,
    // the notification comms, the info cards and the doctor's probes), made with the manager; this
    // is all the manager holds of them.
    std::shared_ptr<DeskServiceHooks> services;
    // The parts made with the manager: the consoles, the agent side, the services and the own tiles
    // (tests replace the services' clients).
    void makeServiceClients();
    // Opens a file in the document viewer (no anchors, no placement); none until the viewer is here.
    std::function<void(const std::string& path)> showDocumentPath;

    // ---- The agent side (Vorn/agents/DeskAgents.h: the terminal sessions, the session ledger, the
    // live agents, the idea store), made with the manager; this is all the manager holds of it.
    std::shared_ptr<AgentSideHooks> agentHooks;
    // ---- The own panel tiles (Vorn/tiles/DeskTiles.h): the web panels, the Messages tile, the setup
    // console, the document viewer, the video tile and the red alert, with the link cards and the ask
    // engine the verbs reach; made with the manager. What this manager asks of them (their return at
    // start, a reload, a console row's close, the desk state) goes through `ownTiles`, the same part.
    std::shared_ptr<DeskTiles> deskTiles;
    std::shared_ptr<DeskOwnTiles> ownTiles;
    // The plain and cassette looks and the palette (Vorn/desk/DeskLooks.h), made with the manager;
    // `hooks.themeHost` is the same part.
    std::shared_ptr<DeskLooks> looks;
    // Closes the panel a window belongs to, or presses another application's close button.
    void closePanel(WindowID id);
    // Whether the desk chrome is visible: chrome on and not plain.
    bool chromeShown() const;

    // ---- The weather and the wallpaper (Vorn/weather/DeskWeather.h, a part the shell owns, installs
    // it): the latest reading and a later display's dressing; none: no weather, no dressing.
    std::shared_ptr<DeskWeatherHooks> weather;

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
