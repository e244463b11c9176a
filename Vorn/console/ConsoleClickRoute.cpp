/*
 * Takes mouse presses out of the event stream when they fall on a console and turns them into
 * calls on that console. The tap callback only decides: it either returns the event to let it
 * travel on, or posts the work to the run loop and returns null. Pointer moves arrive through a
 * separate listener but end in the same lookup from point to console. Both paths first ask whether
 * the consoles are active, and the list of targets is fetched again for each lookup.
 */
#include "Vorn/console/ConsoleClickRoute.h"

#include "Vorn/console/ConsoleWindow.h"

namespace vorn {

// If the tap cannot be created, installed() reports false, yet hover still works because its
// listener is made either way.
ConsoleClickRoute::ConsoleClickRoute(RunLoop& loop, Targets targets, Active active)
    : loop_(loop), targets_(std::move(targets)), active_(std::move(active)),
      alive_(std::make_shared<ConsoleClickRoute*>(this)) {
    tap_ = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault,
                            CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventRightMouseDown), &tapped,
                            this);
    if (tap_) CFRunLoopAddSource(loop_, CFMachPortCreateRunLoopSource(tap_));
    hover_ = std::make_unique<PointerMoves>(loop_, [this](CGPoint p) { moved(p); });
}

// Dropping alive_ first makes clicks that are still queued find an expired pointer and do nothing.
// The hover listener goes too, as its callback holds this object.
ConsoleClickRoute::~ConsoleClickRoute() {
    alive_.reset();
    hover_.reset();
    if (tap_) {
        CFRunLoopRemoveSource(loop_, CFMachPortCreateRunLoopSource(tap_));
        CFMachPortInvalidate(tap_);
    }
}

ConsoleWindow* ConsoleClickRoute::consoleAt(CGPoint p) const {
    auto targets = targets_();
    for (const auto& t : targets)
        if (t.screen.contains(p)) return t.console;
    return targets.empty() ? nullptr : targets.front().console;
}

void ConsoleClickRoute::railClick(Point p, bool shift) {
    if (ConsoleWindow* console = consoleAt(CGPoint{p.x, p.y})) console->click(CGPoint{p.x, p.y}, shift);
}

void ConsoleClickRoute::railRightClick(Point p) {
    if (ConsoleWindow* console = consoleAt(CGPoint{p.x, p.y})) console->rightClick(CGPoint{p.x, p.y});
}

bool ConsoleClickRoute::clickable(CGPoint p) const {
    for (const auto& t : targets_()) {
        for (const CGRect& r : t.console->clickRects())
            if (r.contains(p)) return true;
        for (const auto& [rect, run] : t.console->s.dashHits)
            if (rect.contains(p)) return true;
    }
    return false;
}

bool ConsoleClickRoute::onRow(CGPoint p) const {
    for (const auto& t : targets_())
        for (const auto& [rect, id] : t.console->dragRows())
            if (rect.contains(p)) return true;
    return false;
}

CGEventRef ConsoleClickRoute::tapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* self) {
    auto* route = static_cast<ConsoleClickRoute*>(self);
    // The main loop was too busy to answer in time: the desk disabled the tap and sent the press on.
    // The tap takes the next press again.
    if (type == kCGEventTapDisabledByTimeout || type == kCGEventTapDisabledByUserInput) {
        if (route->tap_) CGEventTapEnable(route->tap_, true);
        return event;
    }
    if (type != kCGEventLeftMouseDown && type != kCGEventRightMouseDown) return event;
    CGPoint p = CGEventGetLocation(event);
    if (!route->active_() || !route->clickable(p)) return event;
    // Leaves the row press to the bar tap. Right presses on rows are still taken here.
    if (type == kCGEventLeftMouseDown && route->rowsToBarTap && route->rowsToBarTap() && route->onRow(p)) return event;
    bool shift = (CGEventGetFlags(event) & kCGEventFlagMaskShift) != 0;
    std::weak_ptr<ConsoleClickRoute*> weak = route->alive_;
    // Captures plain values and a weak pointer, and looks the console up again when it runs, so no
    // console pointer is kept while the click waits.
    route->loop_.post([weak, p, shift, type] {
        auto alive = weak.lock();
        if (!alive) return;
        if (ConsoleWindow* c = (*alive)->consoleAt(p)) {
            if (type == kCGEventLeftMouseDown) c->click(p, shift);
            else c->rightClick(p);
        }
    });
    return nullptr;
}

void ConsoleClickRoute::moved(CGPoint p) {
    if (!active_()) return;
    if (ConsoleWindow* c = consoleAt(p)) c->hover(p);
}

}  // namespace vorn
