/*
 * Turns two flags and a family into one look; the family matters only when both flags are false.
 */
#include "VornCore/theme/ThemeLook.h"

namespace vorn::ThemeLooks {

ThemeLook resolve(bool plain, bool cassette, ThemeFamily family) {
    if (plain) return ThemeLook::plain;
    if (cassette) return ThemeLook::cassette;
    return family == ThemeFamily::dash ? ThemeLook::dash : ThemeLook::st;
}

}  // namespace vorn::ThemeLooks
