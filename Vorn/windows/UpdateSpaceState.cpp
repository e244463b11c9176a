// Full-screen spaces and the chrome invariant: while the frontmost application's focused window is
// full-screen the chrome stands down, and a display's chrome shows exactly when its screen exists
// and the space is not full-screen. The frontmost application is read on its actor, never on the
// main thread; the newest read wins.
#include <unistd.h>

#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/HandlesWindow.h"
#include "Vorn/windows/AX.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/ScreenFacts.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {
}  // namespace

// Runs in the read closure of `updateSpaceState`, on the application's actor, so it touches no
// member of the desk and works from the pid alone.
bool DeskDormancy::frontmostIsFullScreen(pid_t pid) {
    AXUIElementRef app = AXUIElementCreateApplication(pid);
    // Accessibility calls wait on the other process; the timeout bounds how long a hung
    // application can hold up this read.
    AXUIElementSetMessagingTimeout(app, AX::kMessagingTimeout);
    auto window = AX::element(app, "AXFocusedWindow");
    // No focused window, like a missing full-screen attribute below, counts as not full-screen, so
    // a failed read leaves the chrome showing.
    if (!window) return false;
    return AX::boolean(*window, "AXFullScreen").value_or(false);
}

void DeskDormancy::updateSpaceState() {
    // Every call takes a number, even one answered at once below. If read 4 is pending when call 5
    // applies false, the late answer to 4 finds 4 != 5 and is dropped.
    const uint64_t request = ++spaceRequest;
    auto apply = [this, request](bool fullScreen) {
        if (request != spaceRequest || fullScreen == spaceIsFullScreen) return;
        spaceIsFullScreen = fullScreen;
        Log::info(fullScreen ? "space: full-screen — chrome standing down" : "space: back to the desk — chrome restored");
        enforceChromeInvariant();
    };
    auto front = NSWorkspace::shared().frontmostApplication();
    // With no frontmost application, or with this process in front, there is nothing to ask an
    // actor, so the state goes straight to not full-screen.
    if (!front || front->processIdentifier == ::getpid()) {
        apply(false);
        return;
    }
    pid_t pid = front->processIdentifier;
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    wm.actor(pid, front->localizedName.value_or("app"))
        ->read<bool>([pid] { return frontmostIsFullScreen(pid); },
                     [weak, apply](bool fullScreen) {
                         // `apply` holds a bare `this`, so it may run only while the locked core
                         // keeps the desk alive.
                         if (auto self = weak.lock()) apply(fullScreen);
                     });
}

void DeskDormancy::enforceChromeInvariant() {
    auto screens = NSScreen::screens();
    auto liveKeys = DisplayIdentity::keys(ScreenFacts::of(screens));
    std::set<std::string> live(liveKeys.begin(), liveKeys.end());
    for (auto& [key, display] : wm.displays) {
        // Both the flag and the real window must agree: rails that vanished while the flag stayed
        // true count as hidden and are brought back.
        const bool shown = display->chromeVisible && display->rails().isVisible();
        const bool isLive = live.count(key) > 0;
        // A live display is right when exactly one of the two holds. Shown in a full-screen space
        // (true, true) falls through to hiding, and hidden on the desk (false, false) to
        // restoring.
        if (isLive && shown != spaceIsFullScreen) continue;
        if (isLive && !spaceIsFullScreen && !shown) {
            display->rails().orderFrontRegardless();
            display->handles().orderFrontRegardless();
            display->chromeVisible = true;
            wm.mouseFocus->raiseFloats();
            Log::info("chrome invariant: " + key + " is live — chrome restored");
        } else if (shown) {
            display->rails().orderOut();
            display->handles().orderOut();
            display->chromeVisible = false;
            Log::info("chrome invariant: " + key + " is on no screen — chrome hidden");
        }
    }
}

}  // namespace vorn
