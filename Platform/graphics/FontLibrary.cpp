#include "Platform/graphics/FontLibrary.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <mutex>

#include "Platform/files/Paths.h"

#ifndef VORN_FONT_DIR
#define VORN_FONT_DIR ""
#endif

namespace vorn::FontLibrary {

std::string projectFontFolder() {
    if (const char* dir = std::getenv("VORN_FONT_DIR"); dir && *dir) return dir;
    // An installed program carries its faces beside its own folder; a build uses the checkout's.
    const std::string installed = Paths::join(Paths::programFolder(), "../Resources/Fonts/Project");
    if (Paths::isDirectory(installed)) return installed;
    return VORN_FONT_DIR;
}

bool registerProjectFonts() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        std::string dir = projectFontFolder();
        // A missing folder is no failure: every face has fall-backs ending at a system font.
        registered = !dir.empty() && FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(dir.c_str())) == FcTrue;
    });
    return registered;
}

}  // namespace vorn::FontLibrary
