/*
 * Scans resource text line by line for a name and turns the font resolution into a scale. Each
 * line is split at its first colon, so a value may hold colons itself, and names must match whole,
 * with no wildcards. The scale lookup builds on that search and passes a malformed value back as
 * an error.
 */
#include "Platform/x11/XResources.h"

#include <cmath>
#include <cstdlib>

namespace vorn::x11::XResources {

namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::string> value(std::string_view resources, std::string_view name) {
    std::optional<std::string> found;
    while (!resources.empty()) {
        const size_t end = std::min(resources.find('\n'), resources.size());
        std::string_view line = resources.substr(0, end);
        // A last line without a newline has end equal to the size, so end + 1 must be clamped.
        resources.remove_prefix(std::min(end + 1, resources.size()));
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != name) continue;
        // The last setting of a name wins, as in xrdb's merge.
        found = std::string(trimmed(line.substr(colon + 1)));
    }
    return found;
}

Result<double, std::string> backingScale(std::string_view resources) {
    const auto dpi = value(resources, "Xft.dpi");
    if (!dpi) return 1.0;
    char* end = nullptr;
    const double value = std::strtod(dpi->c_str(), &end);
    // "96dpi" stops strtod at the d and is refused; NaN would pass both range comparisons, so
    // isfinite has to catch it.
    if (dpi->empty() || end != dpi->c_str() + dpi->size() || !std::isfinite(value) || value < 24 || value > 960)
        return unexpected("Xft.dpi \"" + *dpi + "\" is not a resolution");
    // 144 gives 1.5; the accepted range yields 0.25 to 10.
    return value / 96.0;
}

}  // namespace vorn::x11::XResources
