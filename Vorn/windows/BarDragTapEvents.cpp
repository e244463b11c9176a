// The bar event tap's callback, on the tap's thread: the gesture note, then per event type the press,
// drag, release and key rows, with the hit tests they ask (bars, menus, the front-most window, the
// Dock and Notification Center's banners, the chrome's routing).
#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <unistd.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskModel.h"
#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ListedWindows.h"
#include "VornCore/layout/OverlayClick.h"

namespace vorn {

namespace {

constexpr double kRowDragSlop = 5;      // a chrome press becomes a row drag beyond this square
constexpr double kGestureSlop = 3;      // a left drag beyond this is the hand on a window
constexpr double kMinBarStep = 0.5;     // smaller bar-drag steps produce no callback
constexpr double kHandoffEvery = 2;     // hand-off notes at most this often
constexpr double kFallThroughEvery = 5;
constexpr float kAXTimeout = 0.1f;

// Overlays already noted, for the life of the process.
bool noteOnce(const std::string& key) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    std::lock_guard guard(mutex);
    // The insert reports true just for the first arrival of a key, so a repeated key gives false
    // and its note is not logged again.
    return noted.insert(key).second;
}

// The screens in desk coordinates: the screen list is in AppKit's bottom-up coordinates, the event
// points are top-down, so the frames are flipped against the primary screen's height.
std::vector<Rect> deskScreens() {
    auto screens = NSScreen::screens();
    std::vector<Rect> out;
    if (screens.empty()) return out;
    double primaryHeight = screens.front().frame.height();
    // The first screen is the primary one, and its height is the flip line. With a primary 900
    // high, a screen stacked above it spans 900 to 1980 bottom-up, so its top becomes 900 - 1980 =
    // -1080 in desk coordinates.
    for (const auto& s : screens)
        out.push_back(Rect{s.frame.minX(), primaryHeight - s.frame.maxY(), s.frame.width(), s.frame.height()});
    return out;
}

// The application element of the running application with `bundle`, cached with a short time-out.
std::optional<AXUIElementRef> cachedApp(const std::string& bundle, pid_t& cachedPid, AXUIElementRef& cached) {
    auto apps = NSRunningApplication::withBundleIdentifier(bundle);
    if (apps.empty()) return std::nullopt;
    pid_t pid = apps.front()->processIdentifier;
    // An application that was restarted has a new pid, and an element made for the old one would
    // no longer reach it, so the element is rebuilt when the pid differs. The time-out belongs to
    // the element and is set again with it; it bounds how long a hit test can hold up the event
    // being decided.
    if (!cached || cachedPid != pid) {
        cached = AXUIElementCreateApplication(pid);
        AXUIElementSetMessagingTimeout(cached, kAXTimeout);
        cachedPid = pid;
    }
    return cached;
}

}  // namespace

// The tap was created with the object as its user data, which comes back here as `self`. A null
// return removes the event from the stream and returning the event lets it through; handle() uses
// that as its swallow answer.
CGEventRef BarDragTap::callback(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self) {
    if (!self) return event;
    return static_cast<BarDragTap*>(self)->handle(type, event);
}

CGEventRef BarDragTap::handle(CGEventType type, const CGEventRef& event) {
    // These two types are notices from the system, not user input, so they are answered before the
    // location is read or the gesture state touched.
    if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
        CFMachPortRef tap;
        {
            std::lock_guard guard(lock);
            if (arm_) tap = arm_->tap;
        }
        if (tap) CGEventTapEnable(tap, true);
        Log::warn(fmt::format("bar tap: macOS disabled it ({}) — re-armed",
                              type == kCGEventTapDisabledByTimeout ? "timeout" : "user input"));
        return event;
    }
    CGPoint location = CGEventGetLocation(event);
    Point p{location.x, location.y};
    // The gesture is noted before the press is decided: for a left press this clears
    // gestureTaken_, which the case below then sets if the press was swallowed. In the other order
    // the mark would be wiped at once.
    const GestureChange change = noteGesture(type, p);
    if (change != GestureChange::none) {
        auto told = change == GestureChange::dragged ? onHandDragged : onHandLifted;
        if (told) toMain([told] { told(); });
    }
    switch (type) {
        case kCGEventLeftMouseDown: {
            const bool taken = leftDown(p, CGEventGetFlags(event));
            if (taken) {
                // leftDown() takes `lock` itself, several times, so the mark is set after it
                // returns. The drags of this press arrive later on the same thread and find it
                // set.
                std::lock_guard guard(lock);
                gestureTaken_ = true;
            }
            return taken ? nullptr : event;
        }
        case kCGEventLeftMouseDragged: return leftDragged(p) ? nullptr : event;
        case kCGEventLeftMouseUp: return leftUp(p) ? nullptr : event;
        case kCGEventRightMouseDown: return rightDown(p) ? nullptr : event;
        case kCGEventRightMouseUp: {
            std::lock_guard guard(lock);
            // The release follows its press: it is removed if rightDown() swallowed the press, so
            // no application gets half a click. The exchange clears the flag for the next right
            // click.
            bool swallow = std::exchange(swallowRightUp_, false);
            return swallow ? nullptr : event;
        }
        case kCGEventKeyDown: keyDown(event); return event;
        default: return event;
    }
}

// Distance is measured per axis from the press point and must exceed the slop. After a press at
// 100,100, a drag to 103,100 changes nothing and one to 104,100 answers `dragged`, once per press.
// The release then answers `lifted`.
BarDragTap::GestureChange BarDragTap::noteGesture(CGEventType type, Point p) {
    std::lock_guard guard(lock);
    if (type == kCGEventLeftMouseDown) {
        gestureDown_ = true;
        gestureDownPoint_ = p;
        gestureDragged_ = false;
        gestureTaken_ = false;
    } else if (type == kCGEventLeftMouseDragged) {
        // The tap's own drags move windows by layout, which the window manager must not read as
        // the user's hand moving them (and then swap them back).
        if (!gestureTaken_ && !gestureDragged_ &&
            (std::abs(p.x - gestureDownPoint_.x) > kGestureSlop || std::abs(p.y - gestureDownPoint_.y) > kGestureSlop)) {
            gestureDragged_ = true;
            return GestureChange::dragged;
        }
    } else if (type == kCGEventLeftMouseUp) {
        const bool ended = gestureDragged_;
        // Only a gesture that was really dragged stamps its end, from which handOnWindow() counts
        // its linger. A plain click leaves the old stamp alone.
        if (ended) gestureEndedAt_ = main_.now();
        gestureDown_ = false;
        gestureDragged_ = false;
        if (ended) return GestureChange::lifted;
    }
    return GestureChange::none;
}

// Claims are tried in a fixed order: a hyper drag, then a resize bar, then the chrome's clicks.
// The first that holds swallows the press and leaves the state by which leftDragged() and leftUp()
// recognise it; false lets the press go to the window under the pointer.
bool BarDragTap::leftDown(Point p, uint64_t flags) {
    {
        std::lock_guard guard(lock);
        // The flag belongs to one press: ourWindowTopmost() may set it and route() reads it. Left
        // over from an earlier press, it would make route() ask the Dock without cause.
        dockRevealedForPress_ = false;
    }
    if (BarTapRules::isHyperPress(flags, hyperFlags) && onHyperDragStart) {
        // The answer decides whether the press is removed, so the tap waits for it — but only
        // briefly: a busy main loop must not stall every input event. A late answer is dropped and
        // the drag it began is ended where it started.
        struct Ask {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            bool gaveUp = false;
            std::optional<WindowID> answer;
        };
        // Shared, because the job on the main loop can run after this function has given up and
        // returned.
        auto ask = std::make_shared<Ask>();
        auto start = onHyperDragStart;
        auto end = onHyperDragEnd;
        toMain([ask, start, end, p] {
            {
                std::lock_guard guard(ask->m);
                // The tap gave up before the job got its turn, so the drag is not begun at all.
                if (ask->gaveUp) return;
            }
            // Called without the mutex, so a slow start cannot keep the waiting tap from timing
            // out.
            auto id = start(p);
            bool late;
            {
                std::lock_guard guard(ask->m);
                // Decided under the mutex that also covers gaveUp, so exactly one side wins:
                // either the answer is delivered in time, or the job sees it is late and ends the
                // drag it just began.
                late = ask->gaveUp;
                if (!late) {
                    ask->answer = id;
                    ask->done = true;
                }
            }
            ask->cv.notify_all();
            if (late && id && end) end(*id, p);
        });
        std::optional<WindowID> id;
        {
            std::unique_lock guard(ask->m);
            // The predicate covers an answer that came before the wait began as well as a spurious
            // wake. On a time-out the mutex is held again, so giving up cannot overlap with an
            // answer being stored. Neither a time-out nor an empty answer swallows the press; it
            // goes on to the bar test.
            if (ask->cv.wait_for(guard, std::chrono::duration<double>(hyperWait), [&] { return ask->done; }))
                id = ask->answer;
            else
                ask->gaveUp = true;
        }
        if (id) {
            {
                std::lock_guard guard(lock);
                hyperTarget_ = *id;
                last_ = p;
                // Counted before the push is posted. Should ensureArmed() take the count
                // meanwhile, it posts that many pops, which balance the pushes.
                ++cursorsPushed_;
            }
            toMain([] { pushCursor("closedHand"); });
            return true;
        }
    }
    // The bar test is a look at stored rectangles, while the other two each fetch the window list,
    // so they are asked only once a bar is hit.
    if (auto hit = bar(p); hit && !menuOwns(p) && !windowOverBar(p)) {
        {
            std::lock_guard guard(lock);
            active_ = *hit;
            // The starting point for the first drag step, which leftDragged() measures from here.
            last_ = p;
            ++cursorsPushed_;
        }
        bool horizontal = hit->horizontal;
        toMain([horizontal] { pushCursor(horizontal ? "resizeUpDown" : "resizeLeftRight"); });
        return true;
    }
    // Must come before route(): it records whether the Dock was revealed for this press, which
    // route() reads, and the deciding window that the warning below names.
    if (!ourWindowTopmost(p)) {
        bool onRow = false;
        std::string decider;
        bool overlay = false;
        {
            std::lock_guard guard(lock);
            for (const Rect& r : rows_)
                if (r.contains(p)) onRow = true;
            decider = lastDecider_;
            overlay = lastDeciderIsOverlay_;
        }
        double now = main_.now();
        if (onRow && !overlay && now - lastFallThroughLog_ > kFallThroughEvery) {
            lastFallThroughLog_ = now;
            Log::warn(fmt::format("bar tap: press on a rail row at {},{} fell through — the window that won it: {}",
                                  long(p.x), long(p.y), decider));
        }
        return false;
    }
    if (!route(p)) return false;
    {
        std::lock_guard guard(lock);
        // The flag does two things: leftUp() swallows the matching release, and leftDragged()
        // takes it as the sign that the press was on the chrome and may turn into a row drag. The
        // click itself is posted now, at the press, so a row drag is preceded by a click.
        swallowUp_ = true;
    }
    bool shift = (flags & kCGEventFlagMaskShift) != 0;
    auto click = onRailClick;
    if (click) toMain([click, p, shift] { click(p, shift); });
    return true;
}

// At most one kind of drag handles the event, and `lock` is released before anything is posted.
// Ids and the bar are copied out first, since ensureArmed() can clear them from the main thread
// once the lock is free.
bool BarDragTap::leftDragged(Point p) {
    std::unique_lock guard(lock);
    if (hyperTarget_) {
        WindowID id = *hyperTarget_;
        guard.unlock();
        if (auto move = onHyperDragMove) toMain([move, id, p] { move(id, p); });
        return true;
    }
    if (rowDrag_) {
        WindowID id = *rowDrag_;
        guard.unlock();
        if (auto move = onRowDragMove) toMain([move, id, p] { move(id, p); });
        return true;
    }
    if (!active_ && gestureDown_ && swallowUp_ &&
        (std::abs(p.x - gestureDownPoint_.x) > kRowDragSlop || std::abs(p.y - gestureDownPoint_.y) > kRowDragSlop)) {
        for (const DragRow& row : dragRows_) {
            // The row is looked up by the press point, not by where the pointer is now, which may
            // already be over a neighbour. With a press at 40,200, a drag to 45,200 starts
            // nothing; one to 46,200 picks up the row containing 40,200.
            if (!row.rect.contains(gestureDownPoint_)) continue;
            WindowID id = row.id;
            rowDrag_ = id;
            ++cursorsPushed_;
            guard.unlock();
            auto begin = onRowDragStart;
            auto move = onRowDragMove;
            // One job carries cursor, start and first move, so the main loop hears the start
            // before any move of that row.
            toMain([begin, move, id, p] {
                pushCursor("closedHand");
                if (begin) begin(id);
                if (move) move(id, p);
            });
            return true;
        }
    }
    if (active_) {
        Bar hit = *active_;
        // A horizontal bar moves up and down, so only y counts for it, and x for a vertical one.
        // The delta is the step since the last event, not since the press: from y 200 to 203.5
        // gives 3.5.
        double delta = hit.horizontal ? p.y - last_.y : p.x - last_.x;
        last_ = p;
        guard.unlock();
        if (std::abs(delta) >= kMinBarStep)
            if (auto drag = onDrag) toMain([drag, hit, delta] { drag(hit, delta); });
        return true;
    }
    guard.unlock();
    return false;
}

bool BarDragTap::leftUp(Point p) {
    std::unique_lock guard(lock);
    if (lastDeciderIsOverlay_) capture_.mouseUp(main_.now());
    if (rowDrag_) {
        WindowID id = *std::exchange(rowDrag_, std::nullopt);
        // The press that led to the row drag had set this flag. This release is already being
        // swallowed here, so the flag is cleared, or a later release would be swallowed in its
        // place.
        swallowUp_ = false;
        if (cursorsPushed_ > 0) --cursorsPushed_;
        guard.unlock();
        auto end = onRowDragEnd;
        toMain([end, id, p] {
            popCursor();
            if (end) end(id, p);
        });
        return true;
    }
    if (hyperTarget_) {
        WindowID id = *std::exchange(hyperTarget_, std::nullopt);
        if (cursorsPushed_ > 0) --cursorsPushed_;
        guard.unlock();
        auto end = onHyperDragEnd;
        toMain([end, id, p] {
            popCursor();
            if (end) end(id, p);
        });
        return true;
    }
    bool swallowed = std::exchange(swallowUp_, false);
    // A chrome click without a drag: its callback was posted at the press, so the release is
    // removed and nothing more is told.
    if (swallowed && !active_) return true;
    if (active_) {
        active_.reset();
        if (cursorsPushed_ > 0) --cursorsPushed_;
        guard.unlock();
        auto end = onEnd;
        toMain([end] {
            popCursor();
            if (end) end();
        });
        return true;
    }
    guard.unlock();
    return false;
}

bool BarDragTap::rightDown(Point p) {
    {
        std::lock_guard guard(lock);
        dockRevealedForPress_ = false;
    }
    // The same two questions in the same order as for a left press, since route() depends on what
    // ourWindowTopmost() recorded. Bars start no drag here; route() merely counts them as chrome.
    if (ourWindowTopmost(p) && route(p)) {
        {
            std::lock_guard guard(lock);
            swallowRightUp_ = true;
        }
        if (auto click = onRailRightClick) toMain([click, p] { click(p); });
        return true;
    }
    return false;
}

// Keys are only watched, and handle() passes each one on. Comparing the capture state before and
// after the key, at the same time `now`, finds the key that opened a capture; repeats while it is
// live log nothing.
void BarDragTap::keyDown(const CGEventRef& event) {
    CGEventFlags flags = CGEventGetFlags(event);
    auto key = uint16_t(CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode));
    double now = main_.now();
    bool opened = false;
    {
        std::lock_guard guard(lock);
        bool wasLive = capture_.isLive(now);
        capture_.keyDown(key, (flags & kCGEventFlagMaskCommand) != 0, (flags & kCGEventFlagMaskShift) != 0,
                         (flags & kCGEventFlagMaskAlternate) != 0, now);
        if (!wasLive && capture_.isLive(now)) {
            // A new capture starts afresh, without the idle finding made about an earlier one.
            overlayReportedIdle_ = false;
            opened = true;
        }
    }
    if (opened) Log::info("bar tap: screenshot chord — the capture overlay owns presses until Esc or the region is done");
}

std::optional<BarDragTap::Bar> BarDragTap::bar(Point p) const {
    std::lock_guard guard(lock);
    return HandleBar::hit(bars_, p);
}

BarTapRules::Facts BarDragTap::facts(bool captureLive) {
    BarTapRules::Facts f;
    f.myPid = ::getpid();
    if (auto front = NSWorkspace::shared().frontmostApplication()) {
        f.frontmostPid = front->processIdentifier;
        f.frontmostName = front->localizedName;
    }
    f.captureLive = captureLive;
    f.menuBandTop = CGWindowLevelForKey(CGWindowLevelKey::PopUpMenu);
    f.dockLevel = CGWindowLevelForKey(CGWindowLevelKey::Dock);
    f.screens = deskScreens();
    // backdropIsland() takes `lock`, which is not recursive, so the rules given these facts must
    // be run without it held; both callers copy what they need and release it first.
    f.island = [this](const std::string& owner, Point p) { return backdropIsland(owner, p); };
    return f;
}

bool BarDragTap::menuOwns(Point p) {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    // Without a window list no menu can be shown to own the point, so the bar keeps the press. In
    // ourWindowTopmost() the same failure has the opposite effect: the press goes to whatever lies
    // beneath.
    if (!list) return false;
    bool live;
    {
        std::lock_guard guard(lock);
        live = capture_.isLive(main_.now());
    }
    return BarTapRules::menuOwns(*list, p, facts(live));
}

bool BarDragTap::windowOverBar(Point p) {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return false;
    std::set<WindowID> tiles;
    {
        std::lock_guard guard(lock);
        tiles = tiles_;
    }
    return BarTapRules::windowOverBar(*list, p, ::getpid(), tiles);
}

bool BarDragTap::ourWindowTopmost(Point p) {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return false;
    bool live, idle;
    {
        std::lock_guard guard(lock);
        live = capture_.isLive(main_.now());
        // The idle flag makes a round trip: it is handed to the rules, and their updated value is
        // stored again below for the next press.
        idle = overlayReportedIdle_;
    }
    BarTapRules::Topmost out = BarTapRules::ourWindowTopmost(*list, p, facts(live), idle);
    {
        std::lock_guard guard(lock);
        overlayReportedIdle_ = out.overlayReportedIdle;
        // With no decider named, the previous one stays, so lastDecider() tells of the latest
        // press that had one.
        if (out.decider) {
            lastDecider_ = *out.decider;
            lastDeciderIsOverlay_ = out.deciderIsOverlay;
        }
        if (out.dockRevealed) dockRevealedForPress_ = true;
    }
    for (const auto& [key, text] : out.onceNotes)
        if (noteOnce(key)) Log::info(text);
    handoff(out.handoffs);
    return out.ours;
}

void BarDragTap::handoff(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) {
        bool due;
        {
            std::lock_guard guard(lock);
            double now = main_.now();
            // Zero means nothing was logged yet. After a note at 10.0 s, one at 11.5 is dropped
            // and one at 12.0 is logged. Of several notes in one call, the first that is due takes
            // the slot and the rest are dropped.
            due = lastHandoffLog_ == 0 || now - lastHandoffLog_ >= kHandoffEvery;
            if (due) lastHandoffLog_ = now;
        }
        if (due) Log::info(note);
    }
}

std::pair<bool, std::string> BarDragTap::backdropIsland(const std::string& owner, Point p) {
    if (owner != "Notification Center") return {false, ""};
    auto app = cachedApp("com.apple.notificationcenterui", ncPid_, ncApp_);
    if (!app) return {false, ""};
    AXUIElementRef hit;
    // A failed or timed-out query, or no element there, counts as no island.
    if (AXUIElementCopyElementAtPosition(*app, float(p.x), float(p.y), &hit) != kAXErrorSuccess || !hit)
        return {false, ""};
    auto role = AX::string(hit, "AXRole");
    CGPoint at = AX::point(hit, "AXPosition").value_or(CGPoint{});
    CGSize size = AX::size(hit, "AXSize").value_or(CGSize{});
    Rect frame{at.x, at.y, size.width, size.height};
    std::string detail = fmt::format("{} {},{} {}×{}", role.value_or("nil"), long(frame.x), long(frame.y),
                                     long(frame.w), long(frame.h));
    {
        std::lock_guard guard(lock);
        lastIslandDetail_ = detail;
    }
    // A missing role stays distinct from an empty one. The view points into `role`, which must
    // outlive the call below.
    std::optional<std::string_view> hitRole;
    if (role) hitRole = *role;
    return {OverlayClick::isBackdropIsland(hitRole, frame, p), detail};
}

bool BarDragTap::dockOwns(Point p) {
    auto app = cachedApp("com.apple.dock", dockPid_, dockApp_);
    if (!app) return false;
    AXUIElementRef hit;
    // Any element the Dock reports at the point counts, whatever its role; a failed query counts
    // as none.
    return AXUIElementCopyElementAtPosition(*app, float(p.x), float(p.y), &hit) == kAXErrorSuccess && hit;
}

bool BarDragTap::route(Point p) {
    std::vector<Rect> tiles, chrome, visible, foreign, pass;
    bool revealed;
    {
        std::lock_guard guard(lock);
        tiles = frames_;
        chrome = rows_;
        // Bars count as chrome along with the rows. A right press reaches this without a bar test
        // of its own, so this is where it meets them.
        for (const Bar& b : bars_) chrome.push_back(b.rect);
        visible = visible_;
        foreign = foreign_;
        pass = pass_;
        revealed = dockRevealedForPress_;
    }
    // The Dock is queried only when the flag is set, because that is a call into another process,
    // and it is made after `lock` is released.
    revealed = revealed && dockOwns(p);
    return OverlayClick::route(p, tiles, chrome, visible, foreign, pass, revealed) == OverlayClick::consume;
}

}  // namespace vorn
