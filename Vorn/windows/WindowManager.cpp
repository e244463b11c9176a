#include "Vorn/windows/WindowManager.h"

#include "Platform/desk/NSScreen.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "Vorn/windows/BarDragTap.h"

namespace vorn {

WindowManager::WindowManager(RunLoop& loop)
    : animator(std::make_shared<Animator>()), barTap(std::make_unique<BarDragTap>(loop)), loop_(loop) {}

WindowManager::~WindowManager() { forgetObserverRefcon(); }

std::shared_ptr<WindowManager> WindowManager::make(RunLoop& loop) {
    std::shared_ptr<WindowManager> manager(new WindowManager(loop));
    manager->init();
    return manager;
}

void WindowManager::init() {
    auto screens = NSScreen::screens();
    primaryHeight = screens.empty() ? 0 : screens.front().frame.height();
    const VornConfig& config = AppConfig::shared().effective();
    rules = config.rules;
    exemptApps = std::set<std::string>(config.exempt.begin(), config.exempt.end());
    std::weak_ptr<WindowManager> weak = weak_from_this();
    screensObserver_ = NotificationCenter::defaultCenter().observe(
        NSApplicationDidChangeScreenParametersNotification, [weak](const Notification&) {
            if (auto self = weak.lock()) self->syncDisplays();
        });
    syncDisplays();
}

void WindowManager::start(std::function<void()> discovered) {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    animator->write = [weak](WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                             std::optional<CGSize> size) {
        if (auto self = weak.lock()) self->writeFrame(id, element, position, size);
    };
    animator->onSettled = [weak](WindowID id) {
        if (auto self = weak.lock()) self->settled(id);
    };
    if (latencyTimer == 0)
        latencyTimer = loop_.every(30, [weak] {
            if (auto self = weak.lock()) self->logLatencies();
        });
    installHandlers();
    // The bar event tap: its ten callbacks, then its own thread.
    installBarTapCallbacks();
    barTap->start();
    observeDock();
    // Until the saved desk is restored at start, the first discovery places every window itself.
    restoring = false;
    discoverAll([weak, discovered = std::move(discovered)] {
        if (auto self = weak.lock()) {
            self->restoring = false;
            self->updateFocus();
            self->scheduleLayout();
            self->refreshRadii();
            self->startMouseFocus();
        }
        if (discovered) discovered();
    });
}

void WindowManager::writeFrame(WindowID id, const AXUIElementRef& element, std::optional<CGPoint> position,
                               std::optional<CGSize> size) {
    auto it = windows.find(id);
    if (it == windows.end() || !it->second.actor) return;
    it->second.actor->setFrame(id, element, position, size);
}

std::shared_ptr<AXActor> WindowManager::actor(pid_t pid, const std::string& name) {
    auto& slot = actors[pid];
    if (!slot) slot = std::make_shared<AXActor>(pid, name, loop_);
    return slot;
}

void WindowManager::logLatencies() {
    for (auto& [pid, actor] : actors)
        if (auto line = actor->takeLatencyLine()) Log::info(*line);
}

}  // namespace vorn
