/*
 * Builds the desk object, wires it to the screens and takes it apart again. Construction has two
 * phases: the constructor makes the manager's own parts, then `init` loads the configuration, lets
 * the caller add further parts and runs the first display sync. Later screen changes come back
 * through the same sync. Frame writes pass through here too, going to the backend when it accepts
 * them and otherwise to the window's actor.
 */
#include "Vorn/windows/WindowManager.h"

#include "Platform/desk/NSScreen.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BackendWindows.h"
#include "Vorn/windows/BarDragTap.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskDormancy.h"
#include "Vorn/windows/DeskObservation.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/MouseFocus.h"

namespace vorn {

// No `shared_ptr` owns the manager yet, so `weak_from_this` is still empty here; work that needs
// it belongs in `init`.
WindowManager::WindowManager(RunLoop& loop) : DeskCore(loop) {
    observation = std::make_unique<DeskObservation>(*this);
    backendWindows = std::make_unique<BackendWindows>(*this);
    placement = std::make_unique<DeskPlacement>(*this);
    sizes = std::make_unique<DeskSizes>(*this);
    barTap = std::make_unique<BarDragTap>(loop);
    mouseFocus = std::make_unique<MouseFocus>(*this);
    dormancy = std::make_unique<DeskDormancy>(*this);
    workspaces = std::make_unique<DeskWorkspaces>(*this);
    commands = std::make_unique<DeskCommands>(*this);
    persistence = std::make_unique<DeskPersistence>(*this);
}

// The parts are let go before the manager's own fields, each after those made with it later, while
// the manager they were made with is still whole.
WindowManager::~WindowManager() {
    // Parts that `makeParts` did not install are null, and resetting those does nothing.
    backendWindows.reset();
    weather.reset();
    looks.reset();
    ownTiles.reset();
    deskTiles.reset();
    agentHooks.reset();
    services.reset();
    consoleWindows.reset();
    navigation.reset();
    tileProfiles.reset();
    persistence.reset();
    drags.reset();
    consoleSink.reset();
    commands.reset();
    health.reset();
    healing.reset();
    workspaces.reset();
    dormancy.reset();
    mouseFocus.reset();
    barTap.reset();
    profiles.reset();
    sizes.reset();
    placement.reset();
    events.reset();
    observation.reset();
}

// The pointer must own the manager before `init` runs, or the screen observer would capture an
// empty weak pointer and ignore every change.
std::shared_ptr<WindowManager> WindowManager::make(RunLoop& loop, const PartsMaker& makeParts) {
    std::shared_ptr<WindowManager> manager(new WindowManager(loop));
    manager->init(makeParts);
    return manager;
}

void WindowManager::init(const PartsMaker& makeParts) {
    auto screens = NSScreen::screens();
    // The first screen in the list is the primary one; with no screen connected the height is 0.
    primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    const VornConfig& config = AppConfig::shared().effective();
    placement->rules = config.rules;
    exemptApps = std::set<std::string>(config.exempt.begin(), config.exempt.end());
    std::weak_ptr<WindowManager> weak = weak_from_this();
    // Calling an empty `std::function` throws, so a caller without further parts may pass none.
    if (makeParts) makeParts(*this);
    screensObserver_ = NotificationCenter::defaultCenter().observe(
        NSApplicationDidChangeScreenParametersNotification, [weak](const Notification&) {
            if (auto self = weak.lock()) self->syncDisplays();
        });
    // The notification reports changes only, so the screens already connected are picked up by
    // this direct call.
    syncDisplays();
}

void WindowManager::writeFrame(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                               std::optional<CGSize> size) {
    // An unknown window, or one without an actor, is dropped here before the backend is tried.
    auto it = windows.find(id);
    if (it == windows.end() || !it->second.actor) return;
    // A window system that answers from its own table takes the write at once, on this thread.
    if (backendWindows && backendWindows->write(id, position, size)) return;
    it->second.actor->setFrame(id, element, position, size);
}

void WindowManager::logLatencies() {
    // An actor with nothing to report gives no line and is passed over.
    for (auto& [pid, actor] : actors)
        if (auto line = actor->takeLatencyLine()) Log::info(*line);
}

}  // namespace vorn
