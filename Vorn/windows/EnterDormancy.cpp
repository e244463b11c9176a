// Entry into dormancy, the lock and sleep reading, and the reconcile pass's self-heal: while the
// screen is locked, the screensaver runs or the displays sleep, the desk is not acted on.
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

namespace {
constexpr double kLiveInput = 3;  // input this recent while dormant is a person at the desk
}  // namespace

void DeskDormancy::enterDormancy(const std::string& reason) {
    if (wm.dormant) return;
    preSleepSnapshot = wm.profiles->captureProfile("PRE-SLEEP");
    preSleepWindowCount = wm.windows.size();
    ++dormancyGeneration;
    wm.dormant = true;
    Log::info("dormant: " + reason);
    publishMode();
}

bool DeskDormancy::dormancySelfHeal() {
    if (!wm.dormant) return false;
    // Input at the lock screen is a person typing a password, not a desk come back: a locked or
    // sleeping desk stays wm.dormant until its own unlock or wake.
    if (!wm.observability().observable) return false;
    for (const auto& app : NSWorkspace::shared().runningApplications())
        if (app->bundleIdentifier == std::optional<std::string>("com.apple.ScreenSaver.Engine")) return false;
    if (CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGEventMouseMoved) <
            kLiveInput ||
        CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGEventKeyDown) < kLiveInput) {
        exitDormancy("dormancy self-heal (no saver, live input)");
        return true;
    }
    return false;
}

}  // namespace vorn
