#pragma once
// The control socket's `remote` (the remote-session server and the stored remote hosts) and `sorlet`
// (the keychain tool's armed names) commands.
#include <string>
#include <vector>

#include "Vorn/control/CommandResult.h"

namespace vorn::RemoteCommands {

CommandResult remote(const std::vector<std::string>& words);
CommandResult sorlet(const std::vector<std::string>& words);

}  // namespace vorn::RemoteCommands
