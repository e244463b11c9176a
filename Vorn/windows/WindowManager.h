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
#include "Vorn/windows/DisplayState.h"
#include "Vorn/windows/Managed.h"
#include "Vorn/windows/WindowProbe.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/hotkeys/HotkeyAction.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/RingLooks.h"
#include "VornCore/layout/WindowSearch.h"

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


    // ---- Find panel, tabs and the action ring (Vorn/tiling/FindCandidates.cpp, GoTo.cpp,
    // CmuxSelect.cpp, ShowFind.cpp; Vorn/ring/RingNav.cpp).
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
    // Opens or closes the find panel under the active display's top.
    void showFind();
    // The action ring's navigator, made on first use.
    RingNav& ring();
    std::shared_ptr<RingNav> ringNav;
    // True while the ring is shown: mouse focus stands still.
    bool ringOpen = false;
    // Operations of the other desk parts the find panel and the ring call; each stays a no-op (or
    // the fallback named) until its part connects it.
    struct DeskHooks {
        std::function<void(int)> switchWorkspace;              // workspace index, 0-based
        std::function<void(WindowID, bool)> focusWindow;       // fallback: activate and raise
        std::function<void(const std::string&)> flashConsoles;
        std::function<std::vector<RingLooks::Agent>()> ringAgents;
        std::function<void(int)> openAgent;                    // fallback: flash "AGENT GONE"
        std::function<void(Hotkeys::Action)> performAction;
        std::function<std::string()> ringBinding;              // the ring action's chord text
        std::function<uint16_t()> ringKeyCode;                 // its key; 6 when none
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
