#pragma once
// CAFrameRateRange: the frame rates an animation would like to be drawn at. The default range
// leaves the choice to the display.
#include <cmath>

namespace vorn {

struct FrameRateRange {
    float minimum = 0;
    float maximum = 0;
    float preferred = 0;

    static FrameRateRange defaultRange() { return {}; }
    bool isDefault() const { return minimum == 0 && maximum == 0 && preferred == 0; }
    bool operator==(const FrameRateRange&) const = default;
};

}  // namespace vorn
