/*
 * Looks a CSS cursor keyword up in a fixed table, ignoring case, and falls back to the arrow on a
 * miss.
 */
#include "VornCore/web/PageCursor.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vorn::PageCursor {

std::string named(const std::string& css) {
    static const std::map<std::string, std::string> shapes = {
        {"pointer", "pointingHand"},        {"text", "iBeam"},
        {"vertical-text", "iBeam"},         {"crosshair", "crosshair"},
        {"cell", "crosshair"},              {"grab", "openHand"},
        {"grabbing", "closedHand"},         {"ew-resize", "resizeLeftRight"},
        {"col-resize", "resizeLeftRight"},  {"e-resize", "resizeLeftRight"},
        {"w-resize", "resizeLeftRight"},    {"ns-resize", "resizeUpDown"},
        {"row-resize", "resizeUpDown"},     {"n-resize", "resizeUpDown"},
        {"s-resize", "resizeUpDown"},       {"not-allowed", "operationNotAllowed"},
        {"no-drop", "operationNotAllowed"},
    };
    std::string keyword = css;
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](unsigned char c) { return std::tolower(c); });
    // The whole string must match one key, so a list such as "grab, pointer" ends as the arrow.
    auto found = shapes.find(keyword);
    return found == shapes.end() ? "arrow" : found->second;
}

}  // namespace vorn::PageCursor
