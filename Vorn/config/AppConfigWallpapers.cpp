// Stocking the wallpaper folder once at launch: when it holds no pictures, the pictures of the
// application's wallpaper set that the user downloaded are copied in.
#include <filesystem>
#include <set>

#include "Platform/files/Paths.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/shell/Log.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace fs = std::filesystem;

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
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (pictures.count(UnicodeText::lower(it->path().extension().string()))) return;
    }

    std::string downloads = Paths::join(Paths::home(), "Downloads");
    int copied = 0;
    for (const auto& name : wallpaperSet()) {
        std::string from = Paths::join(downloads, name);
        if (!Paths::exists(from)) continue;
        std::error_code copyError;
        if (fs::copy_file(from, Paths::join(dir, name), fs::copy_options::skip_existing, copyError) && !copyError) {
            ++copied;
        }
    }
    if (copied > 0) {
        Log::info("wallpaper: stocked " + dir + " with " + std::to_string(copied) + " image(s) from ~/Downloads");
    }
}

}  // namespace vorn
