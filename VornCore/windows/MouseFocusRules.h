#pragma once
// What mouse focus reads from the on-screen window list (front to back): the front-most ordinary
// window under the pointer, whether a window in front of the target must keep focus where it is,
// and the floating window that buries a tile. Pure: the list comes in as values.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"
#include "VornCore/windows/ListedWindow.h"

namespace vorn::MouseFocusRules {

// Process names of the system's authentication agents.
const std::set<std::string>& authAgents();

// The front-most layer-0 window holding the point that is not in `skip`, has complete bounds and is
// not (nearly) transparent; absent when there is none or it has no number.
std::optional<uint32_t> topmostWindow(const std::vector<ListedWindow>& list, Point p, const std::set<uint32_t>& skip);

struct Facts {
    int64_t myPid = 0;
    std::optional<int64_t> frontmostPid;
    int64_t menuBandTop = 101;  // the pop-up menu level
};

// Whether a window in front of `target` (all windows with no target) must keep focus: a system
// overlay, an open pop-up menu, an authentication agent, another application's large frontmost
// overlay above the menu band holding the point, or a menu-band window of another application
// holding the point.
bool overlayBlocksFocus(const std::vector<ListedWindow>& list, Point p, std::optional<uint32_t> target,
                        const Facts& facts);

// The first floating window in front of `target` that covers at least half of its own area of the
// target; absent when none does (a float behind the target never counts).
std::optional<uint32_t> floatBuriedBy(const std::vector<ListedWindow>& list, uint32_t target,
                                      const std::set<uint32_t>& floats);

}  // namespace vorn::MouseFocusRules
