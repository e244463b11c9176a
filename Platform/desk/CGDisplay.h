#pragma once
// The displays of the current desk as Core Graphics numbers and describes them: the display list,
// the main display, and each display's bounds (desk coordinates), identity and state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/desk/CGGeometry.h"

namespace vorn {

using CGDirectDisplayID = uint32_t;

CGDirectDisplayID CGMainDisplayID();
std::vector<CGDirectDisplayID> CGGetActiveDisplayList();
CGRect CGDisplayBounds(CGDirectDisplayID display);
uint32_t CGDisplayVendorNumber(CGDirectDisplayID display);
uint32_t CGDisplayModelNumber(CGDirectDisplayID display);
uint32_t CGDisplaySerialNumber(CGDirectDisplayID display);
// CGDisplayCreateUUIDFromDisplayID followed by CFUUIDCreateString: absent when the display has no UUID.
std::optional<std::string> CGDisplayCreateUUIDFromDisplayID(CGDirectDisplayID display);
bool CGDisplayIsBuiltin(CGDirectDisplayID display);
bool CGDisplayIsAsleep(CGDirectDisplayID display);

}  // namespace vorn
