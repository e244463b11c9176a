// The shell's panel, tile, alert and look operations over the window manager's own.
#include <algorithm>

#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/shell/WindowManagerDesk.h"
#include "Vorn/theme/ThemeLookSwitch.h"
#include "Vorn/weather/DeskWeather.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManagerDesk::toggleWebPanel(const std::string& name) { windowManager()->toggleWebPanel(name); }

void WindowManagerDesk::closePanel(uint32_t id) { windowManager()->closePanel(id); }

std::set<std::string> WindowManagerDesk::openWebPanels() const {
    std::set<std::string> open;
    for (const auto& [name, panel] : windowManager()->webPanels) open.insert(name);
    return open;
}

void WindowManagerDesk::toggleMessages() { windowManager()->toggleMessages(); }

bool WindowManagerDesk::messagesOnDesk() const { return windowManager()->messagesOnDesk; }

std::optional<bool> WindowManagerDesk::messagesPrivacy() const {
    const auto& tile = windowManager()->messages;
    if (!tile || !windowManager()->messagesOnDesk) return std::nullopt;
    return tile->privacy;
}

void WindowManagerDesk::setMessagesPrivacy(bool on) {
    if (const auto& tile = windowManager()->messages) tile->setPrivacy(on);
}

void WindowManagerDesk::toggleSetup() { windowManager()->toggleSetup(); }

void WindowManagerDesk::tvKey() { windowManager()->tvKey(); }
void WindowManagerDesk::cycleWallpaper() {
    if (weather_) weather_->cycleWallpaper();
}

bool WindowManagerDesk::hasVideo() const { return windowManager()->video != nullptr; }

void WindowManagerDesk::videoToggleMute() {
    if (const auto& video = windowManager()->video) video->toggleMute();
}

void WindowManagerDesk::videoAdjustVolume(int by) {
    if (const auto& video = windowManager()->video) video->adjustVolume(by);
}

void WindowManagerDesk::videoNext() {
    if (const auto& video = windowManager()->video) video->next();
}

bool WindowManagerDesk::alertOn() const { return windowManager()->alertOn; }

void WindowManagerDesk::setAlert(bool on) { windowManager()->setAlert(on, std::nullopt); }

ThemeLookHost* WindowManagerDesk::lookHost() { return windowManager()->lookSwitch.get(); }

void WindowManagerDesk::setLookChanged(std::function<void()> changed) {
    windowManager()->lookMenuChanged = std::move(changed);
}

}  // namespace vorn
