#pragma once
// The core the window manager is built on, which the desk's parts and passes share: the managed
// windows with their applications' elements and actors, the displays with their workspaces, the
// write bookkeeping and the life-cycle flags every pass reads, and the few calls nearly every
// operation makes (a layout pass, a save, the display of a window or of the user, the focus). A file
// that needs no more of the desk than this includes this header, not the window manager's, so that a
// change to the manager's own operations does not reach it. Main thread only.
#include <sys/types.h>

#include <cstdint>
#include <functional>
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
class AgentSideHooks;
class BarDragTap;
class ConsoleSink;
class ConsoleWindows;
class DeskCommands;
class DeskDormancy;
class DeskDrags;
class DeskHealing;
class DeskHealth;
class DeskLooks;
class DeskNavigation;
class DeskObservation;
class DeskOwnTiles;
class DeskPersistence;
class DeskPlacement;
class DeskProfiles;
class DeskServiceHooks;
class DeskSizes;
class DeskTiles;
class DeskWeatherHooks;
class DeskWorkspaces;
class EventPublisher;
class MouseFocus;
class ThemeLookHost;
class TileProfiles;
class Window;
struct CGRect;
struct NSRunningApplication;
namespace Hotkeys {
enum class Action : std::uint32_t;
}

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

    // ---- The desk's parts, made with the manager, and the services' parts it holds (each part's
    // header says what it keeps and does). A pass or a service reaches the others through these.
    std::unique_ptr<DeskObservation> observation;
    std::unique_ptr<DeskPlacement> placement;
    std::unique_ptr<DeskSizes> sizes;
    std::unique_ptr<BarDragTap> barTap;
    std::unique_ptr<MouseFocus> mouseFocus;
    std::unique_ptr<DeskDormancy> dormancy;
    std::unique_ptr<DeskWorkspaces> workspaces;
    std::unique_ptr<DeskCommands> commands;
    std::unique_ptr<DeskPersistence> persistence;
    // The health pass and the healing (Vorn/tiling/DeskHealing.h); the 2 s pass's timer, made when
    // the start-up restore is done.
    std::shared_ptr<DeskHealing> healing;
    std::shared_ptr<DeskHealth> health;
    uint64_t reconcileTimer = 0;
    // The user's drags and the trade (Vorn/tiling/DeskDrags.h).
    std::shared_ptr<DeskDrags> drags;
    // The snapshot taken on entering dormancy and the recoveries after the wake and the restart: the
    // tile profiles, installed with them (tests record the calls instead).
    std::shared_ptr<DeskProfiles> profiles;
    // The named tile profiles and the desk recovery (Vorn/desk/TileProfiles.h).
    std::shared_ptr<TileProfiles> tileProfiles;
    // Where the `focus` and `windows` events go; none: nobody listens.
    std::shared_ptr<EventPublisher> events;
    // The console chrome of the displays; none: nothing is shown.
    std::shared_ptr<ConsoleSink> consoleSink;
    // The displays' console windows (Vorn/console/DeskConsoleWindows.h): their slots' wiring, the
    // window rows' menus, the cards the slots open, what the consoles show and the flashes.
    std::shared_ptr<ConsoleWindows> consoleWindows;
    // The find panel, the tabs and the action ring (Vorn/ring/DeskNavigation.h).
    std::shared_ptr<DeskNavigation> navigation;
    // The desk's services (Vorn/tiles/DeskServiceParts.h: the service panels, the usage meters, the
    // notification comms, the info cards and the doctor's probes).
    std::shared_ptr<DeskServiceHooks> services;
    // The agent side (Vorn/agents/DeskAgents.h: the terminal sessions, the session ledger, the live
    // agents, the idea store).
    std::shared_ptr<AgentSideHooks> agentHooks;
    // The own panel tiles (Vorn/tiles/DeskTiles.h), with what the manager asks of them (their return
    // at start, a reload, a console row's close, the desk state) in `ownTiles`, the same part.
    std::shared_ptr<DeskTiles> deskTiles;
    std::shared_ptr<DeskOwnTiles> ownTiles;
    // The plain and cassette looks and the palette (Vorn/desk/DeskLooks.h); `hooks.themeHost` is the
    // same part.
    std::shared_ptr<DeskLooks> looks;
    // The weather and the wallpaper (Vorn/weather/DeskWeather.h, a part the shell owns, installs
    // it): the latest reading and a later display's dressing; none: no weather, no dressing.
    std::shared_ptr<DeskWeatherHooks> weather;

    // ---- Hooks the shell and the parts install.
    // Operations the console, the verbs, the find panel and the ring call: the workspace switch
    // (this manager's own unless a test records it) and the look and palette switches (none until
    // the look switch connects them).
    struct DeskHooks {
        std::function<void(int)> switchWorkspace;  // workspace index, 0-based
        ThemeLookHost* themeHost = nullptr;
    };
    DeskHooks hooks;
    // Runs a desk action the way the application does (set by the application at start-up).
    std::function<void(Hotkeys::Action)> performAction;
    // The find panel's toggle at an anchor (screen coordinates), which the desk's `showFind` hands
    // over to; the shell installs `navigation`'s. (The layout picker card and the usage meters' live
    // switch go to `services`.)
    std::function<void(const CGRect& anchor)> toggleFinder;
    // Opens a file in the document viewer (no anchors, no placement); none until the viewer is here.
    std::function<void(const std::string& path)> showDocumentPath;
    // Where rail clicks go: the console of the display holding the point (set by whoever owns the
    // consoles); none: nowhere.
    std::function<void(Point, bool shift)> railClick;
    std::function<void(Point)> railRightClick;
    // The closers of own tiles that belong to other parts of the desk, by window title; each part
    // registers its own when it is made.
    std::map<std::string, std::function<void()>> ownTileClosers;

    // ---- The user's hand and the displays on their way out.
    // A dragged gesture is under way as the main loop hears it: set when the tap tells the press
    // became a drag, cleared at its release, so the window reports posted between the two belong to
    // the drag however late the main loop reads them.
    bool handDragging = false;
    // Windows the user's hand drags while the button is down, true for a resize (else a move); what
    // the drag means is decided once, where it ends.
    std::map<WindowID, bool> heldDrags;
    std::set<std::string> pendingDisplayRemovals;

    // ---- The desk's operations the parts and the services call (the manager's own files hold them).
    virtual void remove(WindowID id) = 0;
    // Stores a record (the `windows` change action runs when the key is new).
    virtual void storeWindow(Managed record) = 0;
    // Assigns `focused` and runs its change actions (most-recent order, rings, the `focus` event).
    virtual void setFocused(std::optional<WindowID> id) = 0;
    // On the application's actor: the window it says has the focus now; none when it has no focused
    // window or is not known here. `done` runs on the main thread.
    virtual void readFocusedWindow(pid_t pid, std::function<void(std::optional<WindowID>)> done) = 0;
    // Makes one of the system's own windows a tile of the display the user is at.
    virtual void addNative(const std::shared_ptr<Window>& window, const std::string& name) = 0;
    // Exempts an application or tiles it again; re-tiles one floating window; closes an own tile.
    virtual void toggleExempt(const std::optional<std::string>& bundle, std::optional<WindowID> windowID) = 0;
    // Closes an own tile as its console row's toggle does.
    virtual void closeOwnTile(const Managed& record) = 0;
    // A window number, or a prefix of an application name; none for nothing (or for "").
    virtual std::optional<WindowID> resolveWindow(const std::string& text) = 0;
    virtual bool swapWindows(WindowID a, WindowID b) = 0;
    virtual void pinAction(WindowID id, bool pinned) = 0;
    virtual void tileFloating(WindowID id, int workspace) = 0;
    // Whether a window is pinned to the centre.
    virtual bool pinnedOf(WindowID id) = 0;
    // Lays the display's current workspace out as a desk shape ("3C 1R 2L"…); false for a bad text.
    virtual bool applyShape(const std::string& spec, DisplayState& display, bool persistToConfig) = 0;
    // Brings `displays` in step with the screens (a new display gets a state and chrome).
    virtual void syncDisplays() = 0;
    virtual void renderChrome(DisplayState& display, bool animated) = 0;
    // Hands the bar tap every console's click rectangles and window rows (after the rows change).
    virtual void publishConsoleRects() = 0;
    // Every display's focus ring where the look puts it.
    virtual void refreshFocusRings() = 0;
    // The managed windows' corner radii from the window server, when it tells them.
    virtual void refreshRadii() = 0;
    // The chrome power-up on every display, then a layout pass.
    virtual void powerUp(const std::string& reason) = 0;
    // Whether the desk chrome is visible: chrome on and not plain.
    virtual bool chromeShown() const = 0;
    // Looks at an application's windows (again).
    virtual void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr) = 0;
    // The bar tap's flags: a bar drag under way; the user's hand on a window.
    virtual bool isDragging() const = 0;
    virtual bool handOnWindow() const = 0;
    // Whether the desk can see the windows now, and the lock and sleep state, read fresh from the
    // window server.
    struct Observability {
        bool observable = true;
        bool locked = false;
        bool asleep = false;
    };
    virtual Observability observability() const = 0;
    // The desk held weakly, for the timers, delayed steps and completions a part hands out: each
    // does nothing once the desk is gone.
    virtual std::weak_ptr<DeskCore> weakCore() = 0;
    // Start-up's later work: the side services it begins (Vorn/desk/StartServices.cpp).
    void startServices();

    RunLoop& loop() { return loop_; }

protected:
    explicit DeskCore(RunLoop& loop);
    RunLoop& loop_;
};

}  // namespace vorn
