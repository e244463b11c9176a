/*
 * Converts between a display and workspace pair and one row number, both counted from zero; the
 * names count from one.
 */
#include "VornCore/windows/DesktopNumbers.h"

namespace vorn::DesktopNumbers {

int number(int display, int workspace) { return display * kPerDisplay + workspace; }

std::optional<Place> place(long desktop, int displays) {
    // With two displays 17 is the last valid number; it gives display 1, workspace 8.
    if (desktop < 0 || displays <= 0 || desktop >= long(displays) * kPerDisplay) return std::nullopt;
    return Place{int(desktop / kPerDisplay), int(desktop % kPerDisplay)};
}

std::vector<std::string> names(int displays) {
    std::vector<std::string> out;
    for (int d = 0; d < displays; ++d)
        for (int w = 1; w <= kPerDisplay; ++w)
            out.push_back(displays == 1 ? std::to_string(w) : std::to_string(d + 1) + ":" + std::to_string(w));
    return out;
}

}  // namespace vorn::DesktopNumbers
