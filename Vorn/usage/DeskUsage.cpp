/*
 * Links the usage service to the desk: configuration values go in as settings, and each new
 * snapshot's headline goes out to the consoles of all displays.
 */
#include "Vorn/usage/DeskUsage.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/windows/DeskCommands.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void DeskUsage::copySettings(const VornConfig& config) {
    if (!service) return;
    AIUsageService::Settings settings;
    settings.disabled = std::set<std::string>(config.aiDisabled.begin(), config.aiDisabled.end());
    settings.liveEnabled = config.aiClaudeLive;
    // A cap of zero or less counts as not set, so the optional stays empty.
    if (config.aiCap5h > 0) settings.fiveHourCap = config.aiCap5h;
    if (config.aiCapWeek > 0) settings.weeklyCap = config.aiCapWeek;
    service->setSettings(std::move(settings));
}

void DeskUsage::start() {
    if (!service) return;
    // The manager owns this part: while it lives, so does the part.
    std::weak_ptr<DeskCore> weak = wm.weakCore();
    service->onUpdate = [weak, this] {
        auto self = weak.lock();
        if (!self || !service) return;
        const auto headline = service->snapshot().headline();
        for (auto& [key, display] : self->displays) display->console().updateAI(headline);
    };
    started_ = true;
    // Settings go in before the start, because the service's first collection copies them at once.
    copySettings(wm.configFile().effective());
    service->start();
}

void DeskUsage::liveChanged(bool on) {
    if (!started_ || !service) return;
    AIUsageService& usage = *service;
    // Starting from the current settings keeps the disabled providers and the caps; only the live
    // switch changes.
    AIUsageService::Settings settings = usage.settings();
    settings.liveEnabled = on;
    usage.setSettings(std::move(settings));
    usage.refresh();
}

}  // namespace vorn
