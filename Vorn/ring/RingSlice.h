#pragma once
// One slice of the action ring as the navigator hands it to the view: what it shows and what it
// runs. A slice either fires an action or carries children for the outer band.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/theme/RingLooks.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

struct RingSlice {
    using Tone = RingLooks::Tone;
    std::string label;
    std::optional<std::string> symbol;
    Tone tone = Tone::normal;
    std::vector<RingSlice> children;
    std::optional<SRGBColour> swatch;
    std::optional<std::string> shortText;
    bool current = false;
    std::function<void()> run;
    // The configured slice name (not for live agents).
    std::optional<std::string> action;
};

}  // namespace vorn
