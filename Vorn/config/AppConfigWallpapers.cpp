// Stocking the wallpaper folder once at launch: when it holds no pictures, the pictures of the
// application's wallpaper set that the user downloaded are copied in.
#include <set>

#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// A downloaded picture larger than this is not copied.
constexpr std::uint64_t kLargestPicture = 256ull << 20;
}  // namespace

const std::vector<std::string>& AppConfig::wallpaperSet() {
    static const std::vector<std::string> names{"vorn-horizon.jpg", "vorn-nebula.jpg", "vorn-ember.jpg",
                                                "vorn-glacier.jpg", "vorn-slate.jpg"};
    return names;
}

void AppConfig::migrateWallpapers() {
    std::string dir = effective_.wallpaperDir;
    if (dir == "~" || dir.rfind("~/", 0) == 0) dir = Paths::home() + dir.substr(1);
    Paths::makeDirectories(dir);

    static const std::set<std::string> pictures{".jpg", ".jpeg", ".png", ".heic"};
    for (const auto& name : FileSystem::list(dir)) {
        std::size_t dot = name.rfind('.');
        // A leading dot starts a hidden name, not an extension.
        if (dot == std::string::npos || dot == 0) continue;
        if (pictures.count(UnicodeText::lower(name.substr(dot)))) return;
    }

    std::string downloads = Paths::join(Paths::home(), "Downloads");
    int copied = 0;
    for (const auto& name : wallpaperSet()) {
        std::string from = Paths::join(downloads, name);
        if (!Paths::exists(from)) continue;
        auto made = FileSystem::copyNew(from, Paths::join(dir, name), kLargestPicture);
        if (made && *made) ++copied;
    }
    if (copied > 0) {
        Log::info("wallpaper: stocked " + dir + " with " + std::to_string(copied) + " image(s) from ~/Downloads");
    }
}

}  // namespace vorn
