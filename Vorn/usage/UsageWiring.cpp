// The window manager's side of the usage meters: the service's settings from the configuration, the
// headline of every new snapshot in each console's AI widget, and the 300 s cycle started once.
#include "Platform/core/RunLoop.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::copyUsageSettings(const VornConfig& config) {
    if (!aiUsage) return;
    AIUsageService::Settings settings;
    settings.disabled = std::set<std::string>(config.aiDisabled.begin(), config.aiDisabled.end());
    settings.liveEnabled = config.aiClaudeLive;
    if (config.aiCap5h > 0) settings.fiveHourCap = config.aiCap5h;
    if (config.aiCapWeek > 0) settings.weeklyCap = config.aiCapWeek;
    aiUsage->setSettings(std::move(settings));
}

void WindowManager::startUsageMeters() {
    if (!aiUsage) return;
    std::weak_ptr<WindowManager> weak = weak_from_this();
    aiUsage->onUpdate = [weak] {
        auto self = weak.lock();
        if (!self || !self->aiUsage) return;
        const auto headline = self->aiUsage->snapshot().headline();
        for (auto& [key, display] : self->displays) display->console().updateAI(headline);
    };
    // The bar widgets card's live switch, once the configuration took it.
    claudeLiveChanged = [weak](bool on) {
        auto self = weak.lock();
        if (!self || !self->aiUsage) return;
        AIUsageService::Settings settings = self->aiUsage->settings();
        settings.liveEnabled = on;
        self->aiUsage->setSettings(std::move(settings));
        self->aiUsage->refresh();
    };
    copyUsageSettings(configFile().effective());
    aiUsage->start();
}

}  // namespace vorn
