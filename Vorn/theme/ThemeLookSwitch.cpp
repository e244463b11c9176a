/*
 * Reads the look in force from Theme's switches and palette, and carries out a switch as a series
 * of calls on the host.
 */
#include "Vorn/theme/ThemeLookSwitch.h"

#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"

namespace vorn::ThemeLooks {

ThemeLook current() { return resolve(Theme::plain, Theme::cassette, Theme::palette().family); }

void apply(ThemeLook look, ThemeLookHost* host, const std::optional<Palette>& palette) {
    if (!host) return;
    switch (look) {
        case ThemeLook::st:
        case ThemeLook::dash:
            // Both switches go off first, since either one would outrank the palette's family in
            // current().
            host->setPlain(false, ThemeLookHost::Persistence::saved);
            host->setCassette(false, ThemeLookHost::Persistence::saved);
            if (palette) host->setTheme(palette->qualifiedName());
            else host->setThemeFamily(look == ThemeLook::dash ? ThemeFamily::dash : ThemeFamily::dovar);
            break;
        case ThemeLook::cassette:
            host->setPlain(false, ThemeLookHost::Persistence::saved);
            host->setCassette(true, ThemeLookHost::Persistence::saved);
            if (palette) host->setTheme(palette->qualifiedName());
            break;
        case ThemeLook::plain:
            // Plain outranks the others, so the cassette switch and the palette can stay as they
            // were until plain is turned off.
            host->setPlain(true, ThemeLookHost::Persistence::saved);
            break;
    }
    std::string line = "theme look → " + std::string(rawValue(look));
    if (palette) line += " · " + palette->qualifiedName();
    Log::info(line);
}

}  // namespace vorn::ThemeLooks
