#pragma once
// The control socket's `volume` verb: the software output volume's status, switch, level and mute.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"

namespace vorn {

class SoftVolume;

namespace VolumeCommand {

CommandResult run(const std::vector<std::string>& words, SoftVolume& volume);

}  // namespace VolumeCommand
}  // namespace vorn
