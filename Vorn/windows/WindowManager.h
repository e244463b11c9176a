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
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/DwindlePreset.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class Animator;
class AXActor;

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
    LayoutModel layoutModel(DisplayState& display);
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
