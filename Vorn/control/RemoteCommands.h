#pragma once
// The control socket's `remote` (the remote-session server and the stored remote hosts) and `sorlet`
// (the keychain tool's armed names) commands.
#include <string>
#include <vector>

#include "Vorn/base/CommandResult.h"

namespace vorn::RemoteCommands {

CommandResult remote(const std::vector<std::string>& words);
// `sorlet status NAME…` waits for the keychain tool and may run on any thread; `sorlet unlock`
// starts the arming on the main thread and returns at once.
CommandResult sorlet(const std::vector<std::string>& words);

}  // namespace vorn::RemoteCommands
