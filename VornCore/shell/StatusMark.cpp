/*
 * Composes the status item's text and works out how wide its image must be.
 */
#include "VornCore/shell/StatusMark.h"

#include <algorithm>
#include <cmath>

namespace vorn::StatusMark {

std::string text(bool plain, int shownWorkspace, int unreadTexts) {
    std::string t = plain ? "VORN " + std::to_string(shownWorkspace) : std::string("VORN");
    if (unreadTexts >= 1) t += " \u2709" + std::to_string(unreadTexts);
    return t;
}

// Rounding comes first: 30.2 gives 31 + 6 = 37, while 10 gives 28.
double width(double textWidth) { return std::max(std::ceil(textWidth) + 6, minimumWidth); }

}  // namespace vorn::StatusMark
