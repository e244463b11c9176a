// The shell's panel, tile, alert and look operations over the desk's own tiles and looks (made with
// the window manager).
#include <algorithm>

#include "Vorn/setup/SetupConsole.h"
#include "Vorn/tiles/messages/MessagesTile.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/desk/VideoTile.h"
#include "Vorn/shell/WindowManagerDesk.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/weather/DeskWeather.h"

namespace vorn {

void WindowManagerDesk::toggleWebPanel(const std::string& name) { tiles_->toggleWebPanel(name); }

// Copies only the names out of the tiles' live map, so the caller's set does not follow panels
// that open or close afterwards.
std::set<std::string> WindowManagerDesk::openWebPanels() const {
    std::set<std::string> open;
    for (const auto& [name, panel] : tiles_->webPanels) open.insert(name);
    return open;
}

void WindowManagerDesk::toggleMessages() { tiles_->toggleMessages(); }

bool WindowManagerDesk::messagesOnDesk() const { return tiles_->messagesOnDesk; }

// Empty means there is no visible setting to report, which callers must tell apart from false. The
// tile and the on-desk flag are tested separately, so a tile that exists off the desk also yields
// empty.
std::optional<bool> WindowManagerDesk::messagesPrivacy() const {
    const auto& tile = tiles_->messages;
    if (!tile || !tiles_->messagesOnDesk) return std::nullopt;
    return tile->privacy;
}

// Needs only the tile, not the on-desk flag, so a setting made while it is off the desk still
// reaches it although messagesPrivacy() reports empty.
void WindowManagerDesk::setMessagesPrivacy(bool on) {
    if (const auto& tile = tiles_->messages) tile->setPrivacy(on);
}

void WindowManagerDesk::toggleSetup() { tiles_->toggleSetup(); }

void WindowManagerDesk::tvKey() { tiles_->tvKey(); }
void WindowManagerDesk::cycleWallpaper() {
    // The weather object is made at start, so a key press before then does nothing.
    if (weather_) weather_->cycleWallpaper();
}

bool WindowManagerDesk::hasVideo() const { return tiles_->video != nullptr; }

void WindowManagerDesk::videoToggleMute() {
    if (const auto& video = tiles_->video) video->toggleMute();
}

void WindowManagerDesk::videoAdjustVolume(int by) {
    if (const auto& video = tiles_->video) video->adjustVolume(by);
}

void WindowManagerDesk::videoNext() {
    if (const auto& video = tiles_->video) video->next();
}

bool WindowManagerDesk::alertOn() const { return tiles_->alertOn; }

void WindowManagerDesk::setAlert(bool on) { tiles_->setAlert(on, std::nullopt); }

// The pointer is borrowed: looks_ keeps ownership and the caller must not delete it.
ThemeLookHost* WindowManagerDesk::lookHost() { return looks_.get(); }

void WindowManagerDesk::setLookChanged(std::function<void()> changed) {
    looks_->menuChanged = std::move(changed);
}

}  // namespace vorn
