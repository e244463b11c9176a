#pragma once
// What the window system tells about each screen, for display keys: the one reading of the screen
// list that display sync and the configuration's display profiles share.
#include <vector>

#include "Platform/desk/NSScreen.h"
#include "VornCore/windows/DisplayIdentity.h"

namespace vorn::ScreenFacts {

DisplayFacts of(const NSScreen& screen);
// The screens in the system's order.
std::vector<DisplayFacts> current();
std::vector<DisplayFacts> of(const std::vector<NSScreen>& screens);

}  // namespace vorn::ScreenFacts
