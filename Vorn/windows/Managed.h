#pragma once
// The record of one managed window: its number, element and actor, its owner, the display and
// workspace it belongs to (a float too, unless it is exempt), and what layout, size checks and
// healing learnt about it.
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/desk/AXUIElement.h"
#include "VornCore/config/VornConfig.h"
#include "VornCore/layout/Geometry.h"

namespace vorn {

class AXActor;
class Window;

struct Managed {
    WindowID id = 0;
    AXUIElementRef element;             // absent for the system's own tiles
    std::shared_ptr<Window> native;     // the system's own window when the tile is one; then no element, no actor
    std::shared_ptr<AXActor> actor;
    pid_t pid = 0;
    std::string appName;
    std::optional<std::string> bundleID;
    std::string display;                // display key
    int workspace = 0;                  // 0-based
    bool floating = false;
    bool exempt = false;                // floats over every workspace (an exempt application, a system overlay)
    bool away = false;                  // full screen: its slot is held, layout and checks skip it
    bool sizeChecked = false;
    std::optional<VornConfig::RuleAction> hint;
    std::optional<CGSize> fixedSize;    // the size it insists on when it refuses its slot's size
    int shortReads = 0;
    std::optional<CGSize> shortSize;
    std::optional<double> cornerRadius;
    // Taken in the turn of its map request: the next layout writes it straight into its slot, as it
    // was never shown anywhere to slide from.
    bool placeAtOnce = false;
};

}  // namespace vorn
