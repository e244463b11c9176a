#pragma once
// Which Core Graphics event types AppKit makes an NSEvent of: every window system's events reach the
// application kit only for these (not tap notices, not private types such as 38).
#include "Platform/desk/CGEvent.h"

namespace vorn {

bool appKitHasEventFor(CGEventType type);

}  // namespace vorn
