/*
 * Feeds a gradient's colours to cairo as stops, with positions clamped to 0…1.
 */
#include "Platform/graphics/Gradient.h"

#include <algorithm>
#include <cairo.h>

namespace vorn {

void Gradient::addStopsTo(cairo_pattern_t* pattern, double alpha) const {
    size_t n = colors.size();
    for (size_t i = 0; i < n; ++i) {
        // Without one location per colour, three colours land at 0, 0.5 and 1.
        double at = (locations.size() == n) ? locations[i] : (n == 1 ? 0.0 : static_cast<double>(i) / (n - 1));
        const Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(at, 0.0, 1.0), c.red, c.green, c.blue, c.alpha * alpha);
    }
}

}  // namespace vorn
