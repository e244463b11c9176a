// Dormancy: while the screen is locked, the screensaver runs or the displays sleep, the desk is not
// acted on. Entry, the reconcile pass's self-heal, the end of dormancy and the wake sequence
// (re-arm, re-synchronise and reconcile once the wake has settled, then put the desk back from the
// pre-sleep snapshot, with a second look later when the window set did not change; every delayed
// step holds the manager weakly and checks that no newer sleep began), and the desk's mode word with
// its `mode` event, published when it changes.
#include "Platform/desk/CGDisplay.h"
#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CGSession.h"
#include "Platform/desk/NSWorkspace.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskCore.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/EventPublisher.h"
#include "VornCore/windows/DeskMode.h"

namespace vorn {

namespace {
constexpr double kLiveInput = 3;    // input this recent while dormant is a person at the desk
constexpr double kSettle = 3;        // the wake settles before the desk is touched
constexpr double kFirstLook = 4;     // after the settle step: the first recovery
constexpr double kSecondLook = 20;   // after the first recovery: the late look
}  // namespace

void DeskDormancy::enterDormancy(const std::string& reason) {
    if (wm.dormant) return;
    preSleepSnapshot = wm.profiles->captureProfile("PRE-SLEEP");
    preSleepWindowCount = wm.windows.size();
    ++dormancyGeneration;
    wm.dormant = true;
    Log::info("dormant: " + reason);
    publishMode();
    if (restChanged) restChanged();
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

void DeskDormancy::exitDormancy(const std::string& reason) {
    if (!wm.dormant) return;
    wm.dormant = false;
    wm.wokeAt = wm.loop().now();
    publishMode();
    Log::info("awake: " + reason + " — settling before reconcile");
    if (restChanged) restChanged();
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    const uint64_t generation = dormancyGeneration;
    wm.loop().after(kSettle, [weak, generation] {
        auto self = weak.lock();
        if (!self || self->dormant || self->dormancy->dormancyGeneration != generation) return;
        self->barTap->ensureArmed("wake");
        self->observation->rearmObservers("wake");
        self->syncDisplays();
        self->health->reconcile();
        self->loop().after(kFirstLook, [weak, generation] {
            auto self = weak.lock();
            if (!self || self->dormant || self->dormancy->dormancyGeneration != generation) return;
            self->dormancy->wakeRecovery(false, std::nullopt);
        });
    });
}

void DeskDormancy::wakeRecovery(bool lateLook, std::optional<uint64_t> generation) {
    if (!preSleepSnapshot) return;
    if (!lateLook) {
        wm.profiles->recoverDesk(*preSleepSnapshot, "wake");
        std::weak_ptr<DeskCore> weak = wm.weakCore();
        const uint64_t now = dormancyGeneration;
        wm.loop().after(kSecondLook, [weak, now] {
            if (auto self = weak.lock()) self->dormancy->wakeRecovery(true, now);
        });
        return;
    }
    if (!generation || *generation != dormancyGeneration) return;
    TileProfile snapshot = std::move(*preSleepSnapshot);
    preSleepSnapshot.reset();
    if (wm.windows.size() == preSleepWindowCount)
        wm.profiles->recoverDesk(snapshot, "wake (second look)");
    else
        Log::info("wake recovery: the window set changed since sleep — leaving the desk as you left it");
}

void DeskDormancy::publishMode() {
    DeskCore::Observability now = wm.observability();
    std::string mode = DeskMode::compute(now.locked, wm.dormant, now.asleep, dockExposeState, showDesktopActive);
    if (lastMode == mode) return;
    lastMode = mode;
    if (wm.events && wm.events->hasSubscribers()) wm.events->publish(EventStream::Event{"mode", {{"state", mode}}});
}

}  // namespace vorn
