/*
 * Keeps one console per screen in step with a window source and routes pointer events to the
 * consoles. The constructor builds the consoles, fills them once through refresh, then starts a
 * half-second poll and an event tap. The poll compares the source with the remembered focus and
 * window lists and refreshes on a difference; console callbacks run the other way, into the
 * source. The console, screen and window lists share one index, the display number also given to
 * the source. Deferred work holds the feed weakly and does nothing once it is gone.
 */
#include "Vorn/console/ConsoleFeed.h"

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/ThermalState.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

namespace {
constexpr double kPollPeriod = 0.5;    // the source is polled until the window manager pushes changes
}  // namespace

ConsoleFeed::ConsoleFeed(ConsoleSource& source) : source_(source), alive_(std::make_shared<ConsoleFeed*>(this)) {
    auto screens = NSScreen::screens();
    // AppKit measures upwards from the bottom of the first screen, so that screen's height is
    // needed to turn each rectangle into the top-down form used here.
    double primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    for (size_t i = 0; i < screens.size(); ++i) {
        const NSScreen& screen = screens[i];
        CGRect frame = deskRectFromAppKit(screen.frame, primaryHeight);
        CGRect visible = deskRectFromAppKit(screen.visibleFrame, primaryHeight);
        // The console's edges come from the visible frame, clear of the menu bar and the Dock,
        // while its origin comes from the full frame.
        ConsoleWindow::Geometry g{visible.minX(), visible.minY(), visible.maxX(), visible.maxY()};
        auto console = std::make_unique<ConsoleWindow>(screen, frame.origin, g);
        wire(*console, i);
        console->thermalState = [] { return static_cast<ReadoutText::Thermal>(processThermalState()); };
        console->orderFrontRegardless();
        if (Theme::plain) console->orderOut();
        screens_.push_back(frame);
        consoles_.push_back(std::move(console));
    }
    // refresh writes these lists by display index, so each console needs its slot beforehand.
    lastWindows_.resize(consoles_.size());
    refresh();

    std::weak_ptr<ConsoleFeed*> weak = alive_;
    RunLoop& loop = RunLoop::main();
    pollTimer_ = loop.every(kPollPeriod, [weak] {
        if (auto self = weak.lock()) (*self)->poll();
    });
    // Clicks inside a console's clickable rectangles are swallowed and handed to that console; pointer
    // moves pass through and move the hover highlight of the console under the pointer.
    tap_ = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                            CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventRightMouseDown) |
                                CGEventMaskBit(kCGEventMouseMoved),
                            &tapped, this);
    // Creating the tap can fail, for example without the permission it needs. The consoles are
    // then still polled and painted, but the feed receives no clicks or pointer moves.
    if (tap_) CFRunLoopAddSource(loop, CFMachPortCreateRunLoopSource(tap_));
}

// The order matters: posted work loses its way to the feed first, then the poll and the tap stop,
// and the consoles retire last. The tap holds a plain pointer to the feed, so it must be gone
// before the feed is.
ConsoleFeed::~ConsoleFeed() {
    alive_.reset();
    RunLoop& loop = RunLoop::main();
    loop.cancel(pollTimer_);
    if (tap_) {
        CFRunLoopRemoveSource(loop, CFMachPortCreateRunLoopSource(tap_));
        CFMachPortInvalidate(tap_);
    }
    for (auto& c : consoles_) c->retire();
}

// Returning the event lets it travel on to the desk; returning null swallows it.
CGEventRef ConsoleFeed::tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self) {
    auto* feed = static_cast<ConsoleFeed*>(self);
    CGPoint p = CGEventGetLocation(event);
    if (type == kCGEventMouseMoved) {
        std::weak_ptr<ConsoleFeed*> weak = feed->alive_;
        RunLoop::main().post([weak, p] {
            if (auto alive = weak.lock())
                if (ConsoleWindow* c = (*alive)->consoleAt(p)) c->hover(p);
        });
        return event;
    }
    if (type != kCGEventLeftMouseDown && type != kCGEventRightMouseDown) return event;
    ConsoleWindow* console = feed->consoleAt(p);
    // Under the plain look the consoles are ordered out, so clicks belong to whatever is on the
    // desk.
    if (!console || Theme::plain) return event;
    bool inside = false;
    for (const auto& c : feed->consoles_) {
        for (const CGRect& r : c->clickRects())
            if (r.contains(p)) inside = true;
        for (const auto& [rect, run] : c->s.dashHits)
            if (rect.contains(p)) inside = true;
    }
    if (!inside) return event;
    // The modifier is read now, while the event is at hand; the posted work carries only plain
    // values.
    bool shift = (CGEventGetFlags(event) & kCGEventFlagMaskShift) != 0;
    std::weak_ptr<ConsoleFeed*> weak = feed->alive_;
    // Handled after the tap has answered, on the main loop, so the desk is not re-entered from the tap.
    RunLoop::main().post([weak, p, shift, type] {
        auto alive = weak.lock();
        if (!alive) return;
        // The console is looked up again when the work runs, so no console pointer is carried
        // across the delay.
        if (ConsoleWindow* c = (*alive)->consoleAt(p)) {
            if (type == kCGEventLeftMouseDown) c->click(p, shift);
            else c->rightClick(p);
        }
    });
    return nullptr;
}

// The result is null only when there are no consoles, so callers must test it.
ConsoleWindow* ConsoleFeed::consoleAt(CGPoint p) const {
    for (size_t i = 0; i < consoles_.size() && i < screens_.size(); ++i)
        if (screens_[i].contains(p)) return consoles_[i].get();
    return consoles_.empty() ? nullptr : consoles_.front().get();
}

// Tiled windows come first, then floating ones, each group in source order. Only tiled windows
// advance the accent: tiled A, floating B and tiled C give A accent 0, C accent 1, then B with its
// fixed accent 1. Without a focused window no item is marked.
std::vector<ConsoleWindow::WindowItem> ConsoleFeed::items(const std::vector<ConsoleSource::Window>& windows,
                                                          std::optional<uint32_t> focused) {
    std::vector<ConsoleWindow::WindowItem> out;
    int tiled = 0;
    for (const auto& w : windows) {
        if (w.floating) continue;
        out.push_back(ConsoleWindow::WindowItem{w.id, w.app, w.bundleID, toColor(Theme::accent(tiled++)), focused == w.id,
                                                false, false, w.away, w.pinned});
    }
    for (const auto& w : windows)
        if (w.floating)
            out.push_back(ConsoleWindow::WindowItem{w.id, w.app, w.bundleID, toColor(Theme::accent(1)), focused == w.id,
                                                    true, w.exempt, false, false});
    return out;
}

// Each callback is wrapped so that it first locks the feed and does nothing after the feed has
// ended. The display index is captured by value for the workspace switch.
void ConsoleFeed::wire(ConsoleWindow& console, size_t display) {
    std::weak_ptr<ConsoleFeed*> weak = alive_;
    auto with = [weak](auto action) {
        return [weak, action](auto&&... args) {
            if (auto self = weak.lock()) action(**self, args...);
        };
    };
    console.s.onFocus = with([](ConsoleFeed& f, uint32_t id) {
        f.source_.focus(id);
        // Refreshing at once moves the highlight now rather than at the next poll, up to half a
        // second later.
        f.refresh();
    });
    console.s.onWorkspace = with([display](ConsoleFeed& f, int index) {
        f.source_.switchWorkspace(display, index);
        f.refresh();
    });
    console.s.onNav = with([](ConsoleFeed& f, int dir) {
        // 4 is the centre pad; its pin needs the window manager's master-centre column.
        if (dir != 4) f.source_.moveFocused(dir);
    });
}

// Stops comparing at the first difference, since refresh reads every display again anyway. Layout
// kind, gap scale and workspaces are not compared; they are read when a refresh runs.
void ConsoleFeed::poll() {
    bool changed = source_.focusedWindow() != lastFocus_;
    for (size_t i = 0; i < consoles_.size() && !changed; ++i) changed = source_.windows(i) != lastWindows_[i];
    if (changed) refresh();
}

void ConsoleFeed::commsChanged(bool enabled, int unread) {
    if (ConsoleWindow::commsOn != enabled) {
        // The switch is shared by all consoles, so it is set once before they rebuild. The rebuild
        // still paints the old count; the loop below stores the new one and paints again.
        ConsoleWindow::commsOn = enabled;
        retheme();
    }
    for (auto& c : consoles_) {
        c->s.lastComms = unread;
        c->paintComms();
    }
}

void ConsoleFeed::retheme() {
    for (auto& c : consoles_) c->retheme();
}

// Takes two passes because the focused window may be on any display: the first stores every list
// and finds the application's name, the second gives that name to every console.
void ConsoleFeed::refresh() {
    lastFocus_ = source_.focusedWindow();
    std::optional<std::string> focusedApp;
    for (size_t i = 0; i < consoles_.size(); ++i) {
        lastWindows_[i] = source_.windows(i);
        for (const auto& w : lastWindows_[i])
            if (w.id == lastFocus_) focusedApp = w.app;
    }
    // No listed window has the focus, so the frontmost application is named instead.
    if (!focusedApp) focusedApp = source_.frontmostAppName();
    for (size_t i = 0; i < consoles_.size(); ++i) {
        ConsoleWindow& c = *consoles_[i];
        c.setWorkspaces(source_.currentWorkspace(i), source_.occupiedWorkspaces(i));
        c.setWindows(items(lastWindows_[i], lastFocus_));
        c.set(focusedApp, source_.layoutKind(i) == LayoutKind::masterCenter ? "MASTER\u00B7C" : "DWINDLE",
              source_.gapScale());
        // The outer band the seam notch is cut into: the outer gap, halved or gone with the gap scale.
        GapScale gaps = source_.gapScale();
        // With an outer gap of 12, the half scale gives 6, and the off scale or the plain look
        // gives 0.
        c.setBandOuter(Theme::plain || gaps == GapScale::off ? 0 : gaps == GapScale::half ? Theme::gapsOuter / 2 : Theme::gapsOuter);
    }
}

}  // namespace vorn
