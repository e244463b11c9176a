#pragma once
// The `thought` control verb: the window manager's idea store answers it.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn {

CommandResult thoughtVerb(const std::vector<std::string>& words, DeskControl& desk);

}  // namespace vorn
