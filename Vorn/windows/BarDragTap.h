#pragma once
// The bar event tap: a session event tap on a thread of its own ("vorn.bartap") that sees every left
// and right press, left drag and release and key press, decides for each press whether it belongs
// to the desk's chrome (a resize bar, a console row, the rails) or to whatever lies under the
// pointer, swallows what is the chrome's and hands it to the window manager on the main loop
// through twelve callbacks. It also keeps the gesture state the window manager asks for: whether one of
// its drags is under way and whether the user's hand is on a window.
//
// The chrome pushes its hit-test data in (bars, visible frames, Dock strips, foreign windows, tile
// frames, console rows) under `lock`. `lock` is held only for copies and small updates, never across
// a callback, an Accessibility call or a window-list call. Callbacks are installed on the main
// thread before start() and only read afterwards; every one runs on the main loop asynchronously,
// except the hyper start, whose answer the tap waits for a bounded time.
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/AXUIElement.h"
#include "Platform/desk/EventTap.h"
#include "VornCore/layout/CaptureWindow.h"
#include "VornCore/windows/BarTapRules.h"
#include "VornCore/windows/HandleBar.h"
#include "VornCore/windows/ListedWindow.h"

namespace vorn {

class RailClicks;

using WindowID = uint32_t;

class BarDragTap {
public:
    using Bar = HandleBar;
    struct DragRow {
        Rect rect;
        WindowID id = 0;
    };

    // Nothing starts; callbacks are posted to `main`.
    explicit BarDragTap(RunLoop& main);
    // Stops the tap's thread and waits for it; a callback still queued on the main loop finds the
    // window manager through its own weak reference.
    ~BarDragTap();
    BarDragTap(const BarDragTap&) = delete;
    BarDragTap& operator=(const BarDragTap&) = delete;

    // Starts a thread "vorn.bartap" that creates the tap and runs its own loop until stopped.
    void start();
    // Main thread: re-enables a tap found disabled (clearing its drags, popping their cursors and
    // ending a bar drag); recreates it on a new thread when it stays disabled.
    void ensureArmed(const std::string& reason);
    // One of the tap's drags is under way and the left button is down now.
    bool isDragging() const;
    // The tap is missing or disabled; or the left button is down on a press the tap let pass and
    // the pointer moved more than 3 points from it; or such a gesture ended less than 0.5 s ago.
    bool handOnWindow() const;

    // ---- The twelve callbacks (main loop).
    std::function<void(const Bar&, double)> onDrag;
    std::function<void()> onEnd;
    std::function<void(Point, bool shift)> onRailClick;
    std::function<void(Point)> onRailRightClick;
    std::function<std::optional<WindowID>(Point)> onHyperDragStart;
    std::function<void(WindowID, Point)> onHyperDragMove;
    std::function<void(WindowID, Point)> onHyperDragEnd;
    std::function<void(WindowID)> onRowDragStart;
    std::function<void(WindowID, Point)> onRowDragMove;
    std::function<void(WindowID, Point)> onRowDragEnd;
    // A press became a dragged gesture (beyond 3 points) and, later, that gesture ended: the left
    // button came up, or the tap lost its release. Posted in the order of the events, so the main
    // loop hears the window's own reports of the drag between the two.
    std::function<void()> onHandDragged;
    std::function<void()> onHandLifted;
    // Where the rail-click callbacks hand the clicks (main thread; set by whoever owns the consoles,
    // none: nowhere). Read and written on the main loop only, never by the tap's thread.
    std::weak_ptr<RailClicks> rails;

    // ---- Feeders (main thread, on every chrome redraw and console publication).
    // `tiles`: the tiled windows' numbers; a press on a bar goes to any other window in front of it.
    void feedChrome(std::vector<Bar> bars, std::vector<Rect> visible, std::vector<Rect> pass,
                    std::vector<Rect> foreign, std::vector<Rect> frames, std::set<WindowID> tiles = {});
    void feedRows(std::vector<Rect> rows, std::vector<DragRow> dragRows);

    // The hyper modifier flags (control, option and command until a hot-key registry sets them).
    std::atomic<uint64_t> hyperFlags{BarTapRules::defaultHyper};
    // How long a hyper press waits for the main loop's answer before it is taken as ordinary. A main
    // loop that draws its own windows (the X desk's chrome) turns in tens of milliseconds, and in
    // several hundred on a machine short of processor time; a press that misses its answer goes to
    // the window instead of picking it up. The window server's time-out for a tap (a second) stays
    // above it, so the tap is never disabled for waiting.
    double hyperWait = 0.6;

    // ---- Read for tests and diagnostics.
    bool armed() const;
    std::string lastDecider() const;
    std::optional<Bar> activeBar() const;
    std::optional<WindowID> hyperTarget() const;
    std::optional<WindowID> rowDrag() const;
    // How many taps this object has created (a recreation counts).
    int tapsCreated() const { return tapsCreated_; }
    // The tap now in use; none before it is created or after it failed.
    CFMachPortRef tapPort() const;

    // The event callback (a plain function, as event taps need); `self` is the BarDragTap.
    static CGEventRef callback(CGEventTapProxy proxy, CGEventType type, const CGEventRef& event, void* self);

private:
    // One tap and the loop of the thread that runs it.
    struct Arm {
        uint64_t generation = 0;
        RunLoop loop;
        std::atomic<bool> stop{false};
        CFMachPortRef tap;  // set before the arm is published under `lock`
    };
    void run(std::shared_ptr<Arm> arm);
    CGEventRef handle(CGEventType type, const CGEventRef& event);
    // Each answers whether the event is swallowed.
    bool leftDown(Point p, uint64_t flags);
    bool leftDragged(Point p);
    bool leftUp(Point p);
    bool rightDown(Point p);
    void keyDown(const CGEventRef& event);
    // What the event did to the gesture: made it a dragged one, ended a dragged one, or neither. A
    // press the tap took (a bar, a row, a hyper drag, a chrome click) is never the hand on a window.
    enum class GestureChange { none, dragged, lifted };
    GestureChange noteGesture(CGEventType type, Point p);
    std::optional<Bar> bar(Point p) const;
    bool menuOwns(Point p);
    bool windowOverBar(Point p);
    bool ourWindowTopmost(Point p);
    bool dockOwns(Point p);
    std::pair<bool, std::string> backdropIsland(const std::string& owner, Point p);
    bool route(Point p);  // true: consume
    BarTapRules::Facts facts(bool captureLive);
    void handoff(const std::vector<std::string>& notes);
    // Posts to the main loop: the job runs there unless the loop is gone.
    void toMain(Job job) const;
    static void pushCursor(const std::string& name);
    static void popCursor();

    RunLoop& main_;
    RunLoop::Poster poster_;

    mutable std::mutex lock;
    // Guarded by `lock`.
    std::shared_ptr<Arm> arm_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::vector<Bar> bars_;
    std::vector<Rect> rows_;
    std::vector<DragRow> dragRows_;
    std::optional<WindowID> rowDrag_;
    std::vector<Rect> frames_;
    std::set<WindowID> tiles_;
    bool swallowUp_ = false;
    bool gestureDown_ = false;
    Point gestureDownPoint_;
    bool gestureDragged_ = false;
    bool gestureTaken_ = false;  // the tap swallowed the press: what moves now is ours, not the hand's
    double gestureEndedAt_ = 0;
    std::optional<Bar> active_;
    std::optional<WindowID> hyperTarget_;
    Point last_;
    bool swallowRightUp_ = false;
    std::string lastDecider_ = "?";
    bool lastDeciderIsOverlay_ = false;
    CaptureWindow capture_;
    bool overlayReportedIdle_ = false;
    bool dockRevealedForPress_ = false;
    std::vector<Rect> visible_;
    std::vector<Rect> foreign_;
    std::vector<Rect> pass_;
    std::string lastIslandDetail_;
    double lastHandoffLog_ = 0;
    int cursorsPushed_ = 0;  // pushed by this tap and not yet popped

    // Tap thread only.
    double lastFallThroughLog_ = 0;
    pid_t ncPid_ = 0;
    AXUIElementRef ncApp_;
    pid_t dockPid_ = 0;
    AXUIElementRef dockApp_;

    std::vector<std::thread> threads_;  // main thread only; every thread is joined at the end
    std::atomic<int> tapsCreated_{0};
};

}  // namespace vorn
