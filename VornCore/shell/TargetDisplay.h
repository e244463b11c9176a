#pragma once
// The display several menu entries act on: the one holding the focused window, else the one under
// the pointer, else the main display, else none.
#include <optional>
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::TargetDisplay {

struct Candidate {
    std::string key;
    Rect bounds;  // top-left-origin desk coordinates
};

// `mouseY` is bottom-left-origin (as the pointer reports it); it becomes primaryHeight - mouseY.
std::optional<std::string> choose(const std::optional<std::string>& focusedDisplay, double mouseX, double mouseY,
                                  double primaryHeight, const std::vector<Candidate>& displays,
                                  const std::optional<std::string>& mainDisplay);

}  // namespace vorn::TargetDisplay
