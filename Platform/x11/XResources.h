#pragma once
// The X resources a display carries for its programs (the root window's RESOURCE_MANAGER, as xrdb
// sets it): "name:\tvalue" lines. Only what this program reads of them: the font resolution, which
// says how many pixels a point takes on the display (Xft.dpi: 96 is one pixel a point).
#include <optional>
#include <string>
#include <string_view>

#include "VornCore/Result.h"

namespace vorn::x11::XResources {

// The value of one resource by its exact name; none when it is not set.
std::optional<std::string> value(std::string_view resources, std::string_view name);
// Pixels per point from Xft.dpi (1 when unset); refuses a value that is no resolution (not a number,
// or outside 24…960 dpi), saying so.
Result<double, std::string> backingScale(std::string_view resources);

}  // namespace vorn::x11::XResources
