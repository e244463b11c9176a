/*
 * Stacks rows 60 high and 4 apart, then gives the fill what remains above the foot; a height of
 * 300 fits three rows and leaves the fill 0 high.
 */
#include "VornCore/theme/KitSampleLayout.h"

#include <algorithm>

namespace vorn::KitSampleLayout {

Layout layout(double height) {
    Layout out;
    double y = 64;
    for (const char* name : {"ALPHA", "BETA", "GAMMA"}) {
        if (y + 60 > height - 44) break;
        out.rows.push_back({name, {0, y, 84, 60}});
        y += 64;
    }
    out.fill = {0, y, 84, std::max(0.0, height - 44 - y)};
    out.footY = height - 40;
    return out;
}

}  // namespace vorn::KitSampleLayout
