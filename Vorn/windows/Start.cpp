// Start-up: the desk connects to the system (notifications, the animator, the bar tap), adopts the
// saved desk state, plays the power-up and discovers every window while `restoring` holds them out
// of the layout; when discovery has reported, the arrangement is restored, the 2 s health pass
// starts and the start line is logged.
#include <fmt/format.h>

#include <algorithm>

#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/AgentSideHooks.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskHealth.h"
#include "Vorn/windows/DeskOwnTiles.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/MouseFocus.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/WindowManager.h"
#include "Vorn/windows/DeskServiceHooks.h"

namespace vorn {
namespace {

constexpr double kReconcileEvery = 2;
constexpr double kLatencyEvery = 30;
constexpr double kRecoverDeskAfter = 4;
constexpr double kStartQuiet = 1;

}  // namespace

void WindowManager::start(std::function<void()> discovered) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    consoleWindows->start();
    dormancy->observeDock();
    observation->installHandlers();
    backendWindows->start();
    animator->onSettled = [weak](WindowID id) {
        if (auto self = weak.lock()) self->settled(id);
    };
    animator->write = [weak](WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                             std::optional<CGSize> size) {
        if (auto self = weak.lock()) self->writeFrame(id, element, position, size);
    };
    // The bar event tap: its twelve callbacks, then its own thread.
    drags->installBarTapCallbacks();
    barTap->start();
    persistence->readSavedState();
    if (persistence->savedState) persistence->adoptSavedState(*persistence->savedState);
    powerUp("launch");
    restoring = true;
    discoverAll([weak, discovered = std::move(discovered)] {
        if (auto self = weak.lock()) self->completeStart();
        if (discovered) discovered();
    });
    services->start();
    if (latencyTimer == 0)
        // On a whole second, with the desk's other slow timers: no wake-up of its own.
        latencyTimer = loop_.everyAligned(kLatencyEvery, [weak] {
            if (auto self = weak.lock()) self->logLatencies();
        });
}

void WindowManager::completeStart() {
    persistence->restoreWindows();
    restoring = false;
    // The focus read at start must not pull the restored view to the frontmost window's workspace.
    if (persistence->savedState) workspaces->follow.quietTill(loop_.now() + kStartQuiet);
    updateFocus();
    scheduleLayout();
    mouseFocus->start();
    refreshRadii();
    std::weak_ptr<WindowManager> weak = weak_from_this();
    if (reconcileTimer == 0)
        reconcileTimer = loop_.everyAligned(kReconcileEvery, [weak] {
            if (auto self = weak.lock()) self->health->reconcile();
        });
    if (persistence->savedState && persistence->savedState->desk)
        loop_.after(kRecoverDeskAfter, [weak] {
            if (auto self = weak.lock(); self && self->persistence->savedState && self->persistence->savedState->desk)
                self->profiles->recoverDesk(*self->persistence->savedState->desk, "restart");
        });
    Log::info(fmt::format("managing {} windows on {} display(s){}", windows.size(), displays.size(),
                          persistence->savedState ? " (restored)" : ""));
    agentHooks->restoreAtStart();
    if (ownTiles) ownTiles->reopen();
    services->reopenPanels();
}

}  // namespace vorn
