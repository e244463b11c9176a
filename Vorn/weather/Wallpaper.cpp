#include "Vorn/weather/Wallpaper.h"

#include <algorithm>
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/desk/NSScreen.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "VornCore/desk/WallpaperOrder.h"
#include "VornCore/text/HomePath.h"

namespace vorn {

Wallpaper::Wallpaper(RunLoop& loop, UserDefaults& defaults)
    : loop_(loop), defaults_(defaults), self_(std::make_shared<Wallpaper*>(this)) {}

Wallpaper::~Wallpaper() {
    if (timer_) loop_.cancel(timer_);
}

void Wallpaper::configure(const std::string& dir, std::optional<double> intervalSeconds) {
    dirPath = HomePath::expanded(dir, Paths::home());
    rescan();
    if (timer_) loop_.cancel(timer_);
    timer_ = 0;
    if (intervalSeconds && std::isfinite(*intervalSeconds) && *intervalSeconds >= shortestInterval) {
        std::weak_ptr<Wallpaper*> weak = self_;
        timer_ = loop_.every(*intervalSeconds, [weak] {
            if (auto self = weak.lock()) (*self)->cycle();
        });
    }
}

void Wallpaper::rescan() {
    std::vector<std::string> files;
    for (const auto& name : FileSystem::list(dirPath)) {
        std::string path = Paths::join(dirPath, name);
        // A sub-folder is never a picture, whatever its name.
        if (!Paths::isDirectory(path)) files.push_back(path);
    }
    images = WallpaperOrder::order(files);
}

void Wallpaper::cycle() {
    rescan();
    if (images.empty()) {
        Log::warn("wallpaper: no images in " + dirPath);
        if (onCycle) onCycle("NO IMAGES");
        return;
    }
    int64_t index = WallpaperOrder::next(defaults_.integer("wallpaperIndex").value_or(0), images.size());
    defaults_.setInteger("wallpaperIndex", index);
    const std::string& picture = images[size_t(index)];
    current = picture;
    // A display that refuses the picture keeps its own; the others still change.
    for (const NSScreen& screen : NSScreen::screens()) (void)NSWorkspace::shared().setDesktopImageURL(picture, screen);
    std::string name = WallpaperOrder::shownName(picture);
    Log::info("wallpaper \u2192 " + name);
    if (onCycle) onCycle(name);
}

void Wallpaper::dress(const NSScreen& screen) {
    std::optional<std::string> picture = current;
    // Before the first cycle of this run the displays may still show a picture of the folder that an
    // earlier run set: that is the one to share. Any other picture is not ours to copy.
    if (!picture) {
        rescan();
        for (const NSScreen& other : NSScreen::screens()) {
            if (other.displayID == screen.displayID) continue;
            auto shown = NSWorkspace::shared().desktopImageURL(other);
            if (shown && std::find(images.begin(), images.end(), *shown) != images.end()) {
                picture = shown;
                break;
            }
        }
    }
    // As in a cycle, a display that refuses the picture is skipped silently.
    if (picture) (void)NSWorkspace::shared().setDesktopImageURL(*picture, screen);
}

}  // namespace vorn
