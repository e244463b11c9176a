/*
 * Chooses the shared skin from the palette's family afresh on each call, storing no choice.
 */
#include "Vorn/theme/Skin.h"

#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/DOVARSkin.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

Skin& Skin::current() {
    if (Theme::palette().family == ThemeFamily::dash) return DASHSkin::shared();
    return DOVARSkin::shared();
}

}  // namespace vorn
