// Focus follows the mouse: each move of the pointer is looked at on the main loop and, once the
// pointer has come to rest over a tile or a float that is front-most there, focuses that window
// without raising it — unless a drag, a menu, a dialog, a system panel or the chrome's own controls
// hold it back. A move held back only for a moment (too soon after the last look, an animation, a
// drag, the ring, a keyboard focus step) is looked at again once the moment is over, so a pointer
// that stopped there still gets its focus; a still pointer wakes nothing.
#include <fmt/format.h>

#include <cmath>
#include <unistd.h>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/DeskModel.h"
#include "Platform/desk/MouseLocation.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/desk/PointerMoves.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ListedWindows.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/windows/MouseFocusRules.h"

namespace vorn {

namespace {

constexpr double kSoonest = 0.025;           // a look again comes no sooner than this
constexpr double kTickEvery = 0.05;          // real work at most this often
constexpr double kKeyboardQuiet = 0.4;       // a keyboard focus step keeps its choice this long
constexpr double kRestSlop = 3;              // a pointer within this (x plus y) has not moved

MouseFocusRules::Facts focusFacts() {
    MouseFocusRules::Facts facts;
    facts.myPid = ::getpid();
    if (auto front = NSWorkspace::shared().frontmostApplication()) facts.frontmostPid = front->processIdentifier;
    facts.menuBandTop = CGWindowLevelForKey(CGWindowLevelKey::PopUpMenu);
    return facts;
}

}  // namespace

MouseFocus::MouseFocus(DeskCore& wm) : wm(wm) {}

MouseFocus::~MouseFocus() = default;

void MouseFocus::start() {
    // Called again, it starts over instead of running twice.
    if (mouseTimer) wm.loop().cancel(mouseTimer);
    mouseTimer = 0;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    pointerMoves = std::make_unique<PointerMoves>(wm.loop(), [weak](CGPoint at) {
        if (auto self = weak.lock()) self->mouseFocus->mouseMoved(at);
    });
}

void MouseFocus::mouseMoved(std::optional<CGPoint> at) {
    // A look again in `seconds` (the pointer where it is by then), unless one is due already.
    auto lookAgain = [this](double seconds) {
        if (mouseTimer) return;
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        mouseTimer = wm.loop().after(std::max(seconds, kSoonest), [weak] {
            if (auto self = weak.lock()) {
                self->mouseFocus->mouseTimer = 0;
                self->mouseFocus->mouseMoved();
            }
        });
    };
    // 1. One of the bar tap's drags with the button down.
    if (wm.barTap->isDragging()) return lookAgain(kTickEvery);
    // 2. The pointer, in desk coordinates, and its display.
    CGPoint appKit = NSEventMouseLocation();
    Point p = at ? Point{at->x, at->y} : Point{appKit.x, wm.primaryHeight - appKit.y};
    DisplayState* display = nullptr;
    for (auto& [key, d] : wm.displays)
        if (d->bounds.contains(CGPoint{p.x, p.y})) {
            display = d.get();
            break;
        }
    if (!display && !wm.displayOrder.empty())
        if (auto it = wm.displays.find(wm.displayOrder.front()); it != wm.displays.end()) display = it->second.get();
    if (!display) return;
    // 3. No layout pass on it yet.
    if (!display->lastArrangement) return lookAgain(kTickEvery);
    // 4. The console's hover highlight.
    if (consoleHover) consoleHover(display->key, p);
    // 5. The chrome's own controls.
    if (wm.chromeOn && !Theme::plain) {
        if (wm.gapScale != GapScale::off && display->handles().bar(p)) return;
        if (consoleListRect)
            if (auto list = consoleListRect(p); list && list->contains(p)) return;
    }
    // 6. Switched off, animating, the ring open, too soon.
    const double now = wm.loop().now();
    if (!mouseFocusOn) return;
    if (wm.animator->inFlight() || ringOpen) return lookAgain(kTickEvery);
    if (now - lastMouseAt <= kTickEvery || now - lastKeyboardFocusAt <= kKeyboardQuiet)
        return lookAgain(std::max(lastMouseAt + kTickEvery, lastKeyboardFocusAt + kKeyboardQuiet) - now + 0.001);
    // 7. At rest.
    lastMouseAt = now;
    if (std::abs(p.x - lastMouse.x) + std::abs(p.y - lastMouse.y) <= kRestSlop) return;
    lastMouse = p;
    // 8. A sheet or dialog of the frontmost application.
    if (modalPresent) return;
    // 9. What is in front at the point, and whether something there must keep focus.
    auto topmost = topmostWindow(p, wm.chromeIDs);
    if (overlayBlocksFocus(p, topmost)) return;
    // 10. A float front-most there.
    if (topmost) {
        auto record = wm.windows.find(*topmost);
        if (record != wm.windows.end() && record->second.floating) {
            if (wm.focused != *topmost) wm.focusWindow(*topmost, false);
            return;
        }
    }
    // 11. The tile under the pointer.
    std::optional<WindowID> tile;
    for (const auto& [id, frame] : display->lastArrangement->frames)
        if (frame.contains(p)) {
            tile = id;
            break;
        }
    if (!tile) return;
    // 12. Already wm.focused, not ours, or hidden by another window.
    auto record = wm.windows.find(*tile);
    if (wm.focused == *tile || record == wm.windows.end() || topmost != *tile) return;
    // 13. A float covering it by half or more holds focus where it is.
    std::set<WindowID> floats;
    for (const auto& [id, r] : wm.windows)
        if (r.floating) floats.insert(id);
    auto buried = floatBuriedBy(*tile, floats);
    if (!buried) {
        mouseFocusHeldBy.reset();
        wm.focusWindow(*tile, false);
        return;
    }
    if (mouseFocusHeldBy != *buried) {
        mouseFocusHeldBy = *buried;
        auto over = wm.windows.find(*buried);
        Log::info(fmt::format("⊙ {} #{} is on top of {} — leaving focus where it is",
                              over != wm.windows.end() ? over->second.appName : "?", *buried, record->second.appName));
    }
}

std::optional<WindowID> MouseFocus::topmostWindow(Point p, const std::set<WindowID>& skip) {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
    if (!list) return std::nullopt;
    return MouseFocusRules::topmostWindow(*list, p, skip);
}

bool MouseFocus::overlayBlocksFocus(Point p, std::optional<WindowID> above) {
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly);
    if (!list) return false;
    return MouseFocusRules::overlayBlocksFocus(*list, p, above, focusFacts());
}

std::optional<WindowID> MouseFocus::floatBuriedBy(WindowID target, const std::set<WindowID>& floats) {
    if (floats.empty()) return std::nullopt;
    auto list = listedWindows(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements);
    if (!list) return std::nullopt;
    return MouseFocusRules::floatBuriedBy(*list, target, floats);
}

}  // namespace vorn
