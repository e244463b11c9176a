/*
 * Tells tab buttons from other elements by role and subrole, and picks their text.
 */
#include "VornCore/layout/TabStrip.h"

namespace vorn::TabStrip {

bool isTab(std::optional<std::string_view> role, std::optional<std::string_view> subrole) {
    // A missing role is never a tab; a missing subrole does not rule one out.
    return role == "AXRadioButton" && subrole != "AXSegment";
}

std::string label(std::optional<std::string_view> title, std::optional<std::string_view> description) {
    if (title && !title->empty()) return std::string(*title);
    return std::string(description.value_or(""));
}

}  // namespace vorn::TabStrip
