#pragma once
// The desk object: the managed windows, the displays and their workspaces, the applications'
// elements and actors, the bookkeeping of the layout pass, and the animator. One instance, owned by
// a shared_ptr; every timer, delayed step, actor completion and notification it hands out holds it
// weakly and does nothing once it is gone. Its operations live in files named after them (display
// sync, discovery, the layout pass, the chrome). Main thread only.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXObserver.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/notifications/NotificationCenter.h"
#include "VornCore/windows/HandleBar.h"
#include "Vorn/tiling/LayoutModel.h"
#include "Vorn/windows/ConsoleSink.h"
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/EventPublisher.h"
#include "Vorn/windows/LiveWindow.h"
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/DeskShape.h"
#include "VornCore/layout/DwindlePreset.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/RingLooks.h"
#include "VornCore/layout/TitlePattern.h"
#include "VornCore/layout/WindowSearch.h"
#include "VornCore/metrics/Metrics.h"

namespace vorn {

class Animator;
class AXActor;
class FindPanel;
class RingNav;
class ThemeLookHost;

class WindowManager : public std::enable_shared_from_this<WindowManager> {
public:
    // Knows the connected displays (first display sync done) and manages no window yet.
    static std::shared_ptr<WindowManager> make(RunLoop& loop = RunLoop::main());
    // Releases the fields only: nothing is stopped or closed (the timers find the manager gone).
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // ---- Windows and applications.
    std::map<WindowID, Managed> windows;
    std::map<pid_t, AXUIElementRef> apps;
    std::map<pid_t, std::shared_ptr<AXActor>> actors;
    std::map<pid_t, AXObserverRef> observers;
    std::map<pid_t, int> axRegErrors;
    std::map<WindowID, Rect> knownFrames;
    std::map<WindowID, Rect> lastTarget;
    std::map<pid_t, WindowID> appFocused;
    std::optional<WindowID> focused;
    std::vector<WindowID> mru;
    std::map<WindowID, double> minimisedAt;
    std::set<std::string> exemptApps;
    std::set<WindowID> chromeIDs;
    double spaceChangedAt = 0;
    bool showDesktopActive = false;
    bool radiiLogged = false;

    // ---- Displays and layout.
    std::map<std::string, std::unique_ptr<DisplayState>> displays;
    std::vector<std::string> displayOrder;
    double primaryHeight = 0;
    GapScale gapScale = GapScale::full;
    bool chromeOn = true;
    std::vector<VornConfig::Rule> rules;
    std::map<std::string, CGSize> learnedMin;
    std::map<std::string, CGSize> seenSmallest;
    std::map<WindowID, double> leftCentre;
    bool warnedColumnFloor = false;
    bool layoutPending = false;
    std::map<WindowID, int> sizeEpoch;
    std::optional<WindowID> pendingInsertNeighbour;
    // The bridge board's window while the board is open (the agent desk sets it).
    std::optional<WindowID> bridgeWindow;

    // ---- Write bookkeeping (media times).
    std::map<WindowID, double> lastWrite;
    std::map<WindowID, double> userResizedAt;
    std::map<WindowID, double> selfMoveAt;
    std::map<WindowID, double> selfMoveLoggedAt;

    // ---- Life cycle.
    bool restoring = false;
    uint64_t latencyTimer = 0;
    bool dormant = false;
    double wokeAt = -1000;

    // ---- Owned services.
    const std::shared_ptr<Animator> animator;

    // Connects the animator to the actors and the size check, starts the 30 s latency line, and
    // discovers the regular applications' windows; `discovered` runs when every application reported.
    void start(std::function<void()> discovered = nullptr);

    // ---- Actors (AXActor registry).
    // The process's actor, made on first use; a later name does not rename it.
    std::shared_ptr<AXActor> actor(pid_t pid, const std::string& name);
    // One latency line per application with writes since its last line.
    void logLatencies();

    // ---- Displays (SyncDisplays.cpp).
    // Brings `displays` in step with the screens: new displays get a state and chrome, known ones
    // show their chrome again; then the configuration re-resolves and a layout pass is scheduled.
    void syncDisplays();
    // The display whose bounds hold the frame's centre, else the first it overlaps; none otherwise.
    DisplayState* displayFor(const Rect& frame);

    // ---- The active display (ActiveDisplay.cpp): the focused window's, else the one under the
    // pointer, else the first in order.
    DisplayState* activeDisplay();
    std::optional<Rect> activeTilingArea();
    // The status menu's layout choice for the active display's current workspace.
    void setLayoutKind(LayoutKind kind);

    // ---- Discovery (Discovery.cpp).
    void discoverAll(std::function<void()> completion = nullptr);
    void discover(const NSRunningApplication& app, std::function<void()> completion = nullptr);
    // On an actor's queue: the window if it is a standard, shown window of a usable size; else none.
    static std::optional<WindowProbe> probe(const AXUIElementRef& element);
    // Takes a probed window under management; true when it is not on screen yet and may be looked
    // at again.
    bool consider(const WindowProbe& probe, pid_t pid, const std::string& appName,
                  const std::optional<std::string>& bundle, const std::shared_ptr<AXActor>& actor);
    // Puts a managed window into its workspace's tree, beside the focused window when that one is
    // on the same workspace.
    void insertIntoLayout(WindowID id);

    // ---- Layout pass (Vorn/tiling/LayoutPass.cpp).
    void scheduleLayout();
    void applyLayout(bool animated);
    void applyLayout(DisplayState& display, bool animated, bool persistAfter);
    void settled(WindowID id);
    // The size check after a settle; filled by size verification. Until then a hook.
    void verifySize(WindowID id);
    std::function<void(WindowID)> verifySizeHook;
    // The bridge board's master-centre minimum: half the room beside the rail, less one point, and
    // never below 380.
    static double bridgeMinimumWidth(double visibleWidth, double railWidth, const Gaps& gaps);
    // Saves the desk state (debounced); nothing to save yet.
    void persist();
    int persistCount() const { return persistCount_; }
    // The layout passes run so far (each display counts once).
    int passCount() const { return passCount_; }

    // ---- Chrome (Vorn/tiling/RenderChrome.cpp).
    void renderChrome(DisplayState& display, bool animated);
    // The managed windows' corner radii from the window server, when it tells them.
    void refreshRadii();
    // The chrome windows' numbers.
    void refreshChromeIDs();
    // ---- Deck plan (Vorn/tiling/DeckPlanRefresh.cpp): shown in the tiling area of a display whose
    // current workspace holds no window, with the chrome on in the standard look.
    void refreshDeckPlan(DisplayState& display);
    void pushDeckPlanData(DisplayState& display);
    // The latest sample of the 1 s metrics sampler; none until one runs.
    std::function<std::optional<Metrics::Sample>()> latestMetrics;

    // ---- Observation (Vorn/windows/Observation.cpp): the workspace, screen and lock handlers, the
    // Accessibility observers and what their notifications do to the managed windows.
    // Bundles whose windows are never tiled, whatever the configuration says.
    static const std::set<std::string>& builtinExempt();
    // Focus must not switch workspaces before this media time.
    double followQuietUntil = 0;
    // The Dock's mode as last reported: "mission_control", "app_windows", "show_desktop" or "normal".
    std::optional<std::string> dockExposeState;
    // Per-window state of the reconcile, healing and parking passes, read and dropped here when a
    // window leaves or hands its slot over (media times, counts, slots).
    std::map<WindowID, double> phantomSince;
    std::map<WindowID, double> wsMissingSince;
    std::map<WindowID, double> wsWithdrawnSince;
    std::set<WindowID> snapPendingIDs;
    std::map<WindowID, int> healCount;
    std::map<WindowID, double> healMutedUntil;
    std::map<WindowID, Rect> healGaveUp;
    std::set<WindowID> healReorganised;
    std::map<WindowID, int> parkStrikes;
    std::set<WindowID> parkGaveUp;
    std::map<WindowID, double> parkLastTry;
    // Subscribes the twelve workspace, screen, lock and animator handlers (once).
    void installHandlers();
    // Creates and registers the application's observer on the main thread (re-arming counts its
    // errors at once); discovery does the same on the application's actor.
    void observe(pid_t pid, const AXUIElementRef& app);
    void observeOnActor(pid_t pid, const AXUIElementRef& app, const std::shared_ptr<AXActor>& actor);
    void adoptObserver(pid_t pid, const AXObserverRef& observer, const std::map<AXError, int>& errors);
    // Registers the window notifications on the application's actor (at once when it has none).
    void observeWindow(const AXUIElementRef& element, pid_t pid);
    void observeWindowNow(const AXUIElementRef& element, pid_t pid);
    // One Accessibility notification about `element`, on the main thread.
    void handle(const std::string& name, const AXUIElementRef& element);
    std::optional<WindowID> managedID(const AXUIElementRef& element);
    // The managed window of `pid` that the window server no longer shows and whose frame the new
    // window takes within 8 pt; none within 2 s of a Space change.
    std::optional<WindowID> tabSibling(const WindowProbe& probe, pid_t pid);
    void handover(WindowID old, const WindowProbe& probe, pid_t pid, const std::shared_ptr<AXActor>& actor);
    void selfChanged(WindowID id, const Managed& record, const std::string& verb);
    void userResized(WindowID id);
    void userMoved(WindowID id);
    void recheckPlacement(WindowID id, double after);
    void noteMinimised(WindowID id);
    void remove(WindowID id);
    void removeWindows(pid_t pid);
    void removeApp(pid_t pid);
    void rearmObservers(const std::string& reason);
    // Stores a record (the `windows` change action runs when the key is new).
    void storeWindow(Managed record);
    // Takes a record out (the change action runs when there was one).
    std::optional<Managed> eraseWindow(WindowID id);
    // Every per-window entry of `id` except `minimisedAt` and `leftCentre`, which are read after the
    // window left.
    void dropWindowState(WindowID id);
    // The notification paths of `handle`.
    void windowAppeared(const AXUIElementRef& element);
    void windowDestroyed(const AXUIElementRef& element);
    void focusedWindowChanged(const AXUIElementRef& element);
    void windowChangedFrame(const AXUIElementRef& element, const std::string& verb);
    void dockModeChanged(const std::string& name);
    // The observers' reference to this manager: a key that finds it while it lives.
    void* observerRefcon();
    void forgetObserverRefcon();
    uintptr_t observerKey_ = 0;
    std::vector<NotificationCenter::Observation> handlerObservations_;

    // ---- Window list readers (Vorn/windows/WindowListReaders.cpp).
    // Whether the window server shows the window; none when it cannot tell.
    static std::optional<bool> onScreen(WindowID id);
    // Every window of the window server; none when the list cannot be read.
    static std::optional<std::map<WindowID, LiveWindow>> liveWindows();

    // ---- Focus (Vorn/windows/Focus.cpp).
    pid_t lastActivatedPid = 0;
    bool floatRaisePending = false;
    // Where the `focus` and `windows` events go; none: nobody listens.
    std::shared_ptr<EventPublisher> events;
    void updateFocus();
    // Assigns `focused` and runs its change actions (most-recent order, rings, the `focus` event).
    void setFocused(std::optional<WindowID> id);
    // The `windows` event for windows that joined or left the managed set (each list sorted here).
    void windowsChanged(std::vector<WindowID> added, std::vector<WindowID> removed);
    // The same for a change of the whole map from the keys `before` to the present ones.
    void windowsChangedFrom(const std::set<WindowID>& before);
    DisplayState* display(WindowID id);
    void refreshBars(const std::optional<std::string>& appName);
    void focusWindow(WindowID id, bool raise);
    void raiseFloats();
    void raiseFloatsSoon(pid_t activated);
    // On the actor's queue: raises the window unless it sits minimised in the Dock.
    static void raiseUnlessMinimised(const AXUIElementRef& element, const std::shared_ptr<AXActor>& actor,
                                     const std::string& label);

    // ---- Placement (Vorn/tiling/Placement.cpp).
    std::map<std::string, TitlePattern> regexCache;
    std::optional<VornConfig::Rule> matchRule(const std::optional<std::string>& bundle,
                                              const std::optional<std::string>& title);
    Priority priority(const Managed& record);
    std::optional<WindowID> insertionTarget(DisplayState& display);
    void floatCentred(WindowID id, const Rect& frame);

    // ---- Size verification (Vorn/tiling/SizeVerification.cpp).
    struct MinimumRow {
        std::string bundle;
        int64_t minWidth = 0;
        int64_t minHeight = 0;
        std::optional<int64_t> seenSmallestWidth;   // with a seen-smallest entry only
        std::optional<int64_t> seenSmallestHeight;
        std::optional<bool> contradicted;
        bool operator==(const MinimumRow&) const = default;
    };
    void verifySize(WindowID id, const Rect& got, int epoch);
    void recordMinimum(const std::string& bundle, CGSize size);
    void noteSeenSize(const Managed& record, CGSize size);
    std::optional<CGSize> minimum(WindowID id);
    void feedMinimums(DwindleTree& tree);
    std::vector<MinimumRow> minimumsTable() const;

    // ---- Hooks of later operations (Vorn/windows/PendingHooks.cpp). Each does nothing until the
    // issue that brings the operation deletes its body there and defines it in its own file.
    void enterDormancy(const std::string& reason);
    void exitDormancy(const std::string& reason);
    void observeDock();
    bool dockSheetOnScreen();
    void publishMode();
    void updateSpaceState();
    void refreshModalState();
    void collapseToHome(DisplayState& display, const std::string& reason);
    void followToWorkspace(WindowID id);
    void snapBack(const std::vector<WindowID>& ids);
    void scheduleSnapBack(WindowID id);
    // The return from the Dock, run after `recheckPlacement`'s delay.
    void returnFromDock(WindowID id);
    // What the user's resize or move of a tile means, given the frame read back.
    void userResizeRead(WindowID id, std::optional<Rect> frame, bool fullScreen, const Managed& before);
    void userMoveRead(WindowID id, std::optional<Rect> frame);
    // The bar tap's flags: a bar drag under way; the user's hand on a window.
    bool isDragging() const;
    bool handOnWindow() const;
    void refreshList(DisplayState& display);
    void refreshAllLists();
    void refreshBar(DisplayState& display, const std::optional<std::string>& appName);
    void refreshFocusRings();

    // ---- Desk input: desk commands (Vorn/tiling/DeskCommands.cpp) and the user's moves, resizes
    // and drags (Vorn/tiling/UserDrags.cpp).
    // Runs a desk action the way the application does (set by the application at start-up).
    std::function<void(Hotkeys::Action)> performAction;
    // The console chrome of the displays; none: nothing is shown.
    std::shared_ptr<ConsoleSink> consoleSink;
    // The dwindle preset last applied per display key and workspace.
    std::map<std::string, std::map<int, std::string>> dwindlePreset;
    struct HyperDrag {
        WindowID id = 0;
        Rect start;
        Point at;
    };
    std::optional<HyperDrag> hyperDrag;
    struct TradeArm {
        WindowID id = 0;
        std::string display;
    };
    std::optional<TradeArm> tradeArmed;
    std::optional<uint64_t> tradeTimeout;
    bool dragLayoutPending = false;
    // Services of later work the desk commands hand over to: the find panel's toggle at an anchor
    // (screen coordinates), the layout picker card, and the usage meters' live switch.
    std::function<void(const CGRect& anchor)> toggleFinder;
    std::function<void(const CGRect& anchor, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                       const std::optional<std::string>& current)> toggleLayouts;
    std::function<void(bool on)> claudeLiveChanged;

    void swap(int offset);
    void resize(double by);
    void toggleSplit();
    void nextTheme();
    void showFind();
    void openLayoutPicker(DisplayState* display, std::optional<Rect> anchor);
    DeskLayoutModel layoutModel(DisplayState& display);
    bool setCentre(WindowID id, std::optional<bool> on);
    bool isCentre(WindowID id);
    void applyDwindlePreset(DwindlePreset preset, DisplayState& display);
    std::string feedbackContext();
    void onClaudeLive(bool on);
    void onShape(const std::string& spec);
    void onPreset(DwindlePreset preset);
    void onWidgetToggle(const std::string& key, bool on);

    void dragResize(const HandleBar& bar, double px);
    std::optional<WindowID> hyperDragBegin(Point p);
    void hyperDragMove(WindowID id, Point p);
    void hyperDragEnd(WindowID id, Point p);
    void rowDragStart(WindowID id, DisplayState& display);
    void rowDragMove(WindowID id, Point p);
    void rowDragEnd(WindowID id, Point p);
    void userResized(WindowID id, const Rect& frame);
    void userMoved(WindowID id, const Rect& frame);
    void tradeClick(WindowID id, DisplayState& display);
    void clearTrade();
    void pinAction(WindowID id, bool pinned);
    void tileFloating(WindowID id, int workspace);
    void showDropFeedback(WindowID id, Point p, DisplayState& display);
    void clearDropFeedback();
    std::optional<WindowID> dropTarget(Point p, DisplayState& display, WindowID excluding);
    // The display whose bounds hold the point, else the first in order.
    DisplayState* displayUnder(Point p);
    void flashAll(const std::string& text);
    // Moves a window to a workspace of its display (the desk-state work brings it).
    void moveWindow(WindowID id, int workspace);

    // ---- Find panel, tabs and the action ring (Vorn/tiling/FindCandidates.cpp, GoTo.cpp,
    // CmuxSelect.cpp, FindToggle.cpp; Vorn/ring/RingNav.cpp).
    // Bundle identifiers whose tabs are find candidates, and the multiplexer's.
    static const std::vector<std::string>& tabbedApps();
    static inline const std::string cmuxBundle = "com.cmuxterm.app";
    static inline const std::string cmuxProgram = "/Applications/cmux.app/Contents/Resources/bin/cmux";
    std::shared_ptr<FindPanel> finder;
    // Every managed window, and the tabs of browsers, iTerm2 and cmux windows. An application whose
    // Accessibility read times out once gives its remaining windows without titles or tabs.
    std::vector<WindowSearch::Candidate> findCandidates();
    // Brings a managed window forward (switching its display's workspace first when it is the
    // active display), then selects the tab; an unmanaged id does nothing.
    void goTo(WindowID id, std::optional<int> tab);
    // The multiplexer's sidebar entries (title, workspace from 1) of a window element.
    static std::vector<std::pair<std::string, int>> cmuxWorkspaces(const AXUIElementRef& window);
    // The tab buttons of a window element's first tab group.
    static std::vector<AXUIElementRef> tabButtons(const AXUIElementRef& window);
    // Asks the multiplexer's command-line program to select workspace `n` (from 1).
    void cmuxSelect(int n);
    // Seconds the multiplexer's program may take before it is killed.
    static inline double cmuxTimeout = 4.0;
    // Opens or closes the find panel hung under `anchor` (screen coordinates) with the current
    // candidates; a choice goes to goTo. showFind() hands its anchor here (through toggleFinder).
    void toggleFindPanel(const CGRect& anchor);
    // The action ring's navigator, made on first use.
    RingNav& ring();
    std::shared_ptr<RingNav> ringNav;
    // True while the ring is shown: mouse focus stands still.
    bool ringOpen = false;
    // Operations of the other desk parts the find panel and the ring call; each stays a no-op (or
    // the fallback named) until its part connects it.
    struct DeskHooks {
        std::function<void(int)> switchWorkspace;              // workspace index, 0-based
        std::function<std::vector<RingLooks::Agent>()> ringAgents;
        std::function<void(int)> openAgent;                    // fallback: flash "AGENT GONE"
        ThemeLookHost* themeHost = nullptr;                    // look and palette switches
    };
    DeskHooks hooks;

    RunLoop& loop() { return loop_; }

private:
    explicit WindowManager(RunLoop& loop);
    void init();
    Gaps scaledGaps() const;
    bool snapWindows() const;
    void writeFrame(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                    std::optional<CGSize> size);

    RunLoop& loop_;
    NotificationCenter::Observation screensObserver_;
    int persistCount_ = 0;
    int passCount_ = 0;
};

}  // namespace vorn
