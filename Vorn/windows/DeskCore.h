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
#include "Platform/desk/CFValue.h"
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
class TileProfiles;
class Window;
struct WindowProbe;
struct NSRunningApplication;

class BackendWindows;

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
    uint64_t layoutTimer = 0;  // the scheduled pass while layoutPending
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
    // The display whose bounds hold the point (none when none does), and the same falling back to
    // the main display.
    DisplayState* displayUnder(Point p);
    DisplayState* displayUnderOrMain(Point p);
    // The status menu's layout choice for the active display's current workspace.
    void setLayoutKind(LayoutKind kind);

    // ---- What the window manager does for every part (its layout pass, its save, its focus).
    // A layout pass of every display soon (coalesced), or now.
    virtual void scheduleLayout() = 0;
    // A layout pass of every display in this turn, in place of one scheduled.
    virtual void layoutNow() { applyLayout(true); }
    virtual void applyLayout(bool animated) = 0;
    virtual void applyLayout(DisplayState& display, bool animated, bool persistAfter) = 0;
    // Saves the desk state (debounced).
    virtual void persist() = 0;
    virtual void focusWindow(WindowID id, bool raise) = 0;

    // ---- The desk's parts, made with the manager, and the services' parts it holds (each part's
    // header says what it keeps and does). A pass or a service reaches the others through these.
    std::unique_ptr<DeskObservation> observation;
    std::unique_ptr<BackendWindows> backendWindows;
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
    // The user's drags and the trade (Vorn/windows/DeskDrags.h).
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
    // The plain and cassette looks and the palette (Vorn/desk/DeskLooks.h); the manager's `themeHost` is the
    // same part.
    std::shared_ptr<DeskLooks> looks;
    // The weather and the wallpaper (Vorn/weather/DeskWeather.h, a part the shell owns, installs
    // it): the latest reading and a later display's dressing; none: no weather, no dressing.
    std::shared_ptr<DeskWeatherHooks> weather;

    // ---- The displays on their way out.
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
    void addNative(const std::shared_ptr<Window>& window, const std::string& name);
    // Exempts an application or tiles it again; re-tiles one floating window; closes an own tile.
    void toggleExempt(const std::optional<std::string>& bundle, std::optional<WindowID> windowID);
    // Closes an own tile as its console row's toggle does.
    void closeOwnTile(const Managed& record);
    // A window number, or a prefix of an application name; none for nothing (or for "").
    std::optional<WindowID> resolveWindow(const std::string& text);
    bool swapWindows(WindowID a, WindowID b);
    // Whether a window is pinned to the centre.
    bool pinnedOf(WindowID id);
    // Brings `displays` in step with the screens (a new display gets a state and chrome).
    virtual void syncDisplays() = 0;
    virtual void renderChrome(DisplayState& display, bool animated) = 0;
    // Every display's focus ring where the look puts it.
    virtual void refreshFocusRings() = 0;
    // The managed windows' corner radii from the window server, when it tells them.
    virtual void refreshRadii() = 0;
    // The chrome power-up on every display, then a layout pass.
    void powerUp(const std::string& reason);
    // Whether the desk chrome is visible: chrome on and not plain.
    bool chromeShown() const;
    // Looks at an application's windows (again).
    virtual void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr) = 0;
    // Whether the desk can see the windows now, and the lock and sleep state, read fresh from the
    // window server.
    struct Observability {
        bool observable = true;
        bool locked = false;
        bool asleep = false;
    };
    Observability observability() const;
    // The desk held weakly, for a timer, a delayed step or a completion that must do nothing once
    // the desk is gone.
    virtual std::weak_ptr<DeskCore> weakCore() = 0;
    // The session dictionary's lock entry: a boolean as it is, an integer as non-zero; false when
    // the dictionary or the entry is missing or of another type.
    static bool screenLocked(const std::optional<CFDictionary>& session);
    // The active workspace's layout kind flips between dwindle and master-centre.
    void toggleLayout();
    // The gap scale cycles full → half → off → full on every display.
    void toggleGaps();
    // The chrome shows or hides on every display.
    void toggleChrome();
    // Focus moves `offset` tiles along the active workspace, wrapping around.
    void focus(int offset);
    // Closes the panel a window belongs to, or presses another application's close button.
    void closePanel(WindowID id);
    // Takes a probed window under management; true when it is not on screen yet and may be looked
    // at again.
    virtual bool consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                          const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actor) = 0;
    // The desk's own write to a window is done: its target becomes the known frame, and its size is
    // checked a moment later.
    virtual void settled(WindowID id) = 0;
    // Takes a record out (the change action runs when there was one).
    virtual std::optional<Managed> eraseWindow(WindowID id) = 0;
    // Every per-window entry of `id` except `minimisedAt` and `leftCentre`, which are read after the
    // window left.
    virtual void dropWindowState(WindowID id) = 0;
    // Reads which window has the focus now and takes it as the focused one.
    virtual void updateFocus() = 0;
    // Whether the manager heard of screen changes since it was made (the observation's handlers
    // then need not).
    virtual bool watchesScreens() const = 0;
    // Takes a tile off the desk for good: out of every tree and every per-window map, brought on
    // screen first when it was parked.
    void release(WindowID id);
    // The focused window's application exempted or tiled again.
    void toggleExemptFocused();
    // Replaces the exempt set and writes it to the configuration file.
    void setExemptApps(std::set<std::string> apps);

    RunLoop& loop() { return loop_; }

protected:
    explicit DeskCore(RunLoop& loop);
    RunLoop& loop_;
};

}  // namespace vorn
