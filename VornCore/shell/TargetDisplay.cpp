/*
 * Returns the first display key found; a focused display is taken as given, without looking it up
 * in the list.
 */
#include "VornCore/shell/TargetDisplay.h"

namespace vorn::TargetDisplay {

std::optional<std::string> choose(const std::optional<std::string>& focusedDisplay, double mouseX, double mouseY,
                                  double primaryHeight, const std::vector<Candidate>& displays,
                                  const std::optional<std::string>& mainDisplay) {
    if (focusedDisplay) return focusedDisplay;
    double y = primaryHeight - mouseY;
    for (const auto& d : displays) {
        const Rect& b = d.bounds;
        // Right and bottom edges are excluded, so a point on the border between adjoining displays
        // matches only one.
        if (mouseX >= b.x && mouseX < b.x + b.w && y >= b.y && y < b.y + b.h) return d.key;
    }
    return mainDisplay;
}

}  // namespace vorn::TargetDisplay
