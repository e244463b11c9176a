#pragma once
// The `tv` verb: the video tile's status, and its play, toggle, next, pause and mute over the desk.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "Vorn/control/DeskControl.h"

namespace vorn::ServiceVerbs {

CommandResult tv(const std::vector<std::string>& words, DeskControl& desk);

}  // namespace vorn::ServiceVerbs
