#pragma once
// How the application runs `ssh` to the user's other machines: the program (VORN_SSH overrides
// /usr/bin/ssh, for tests), the private folder of its shared master connections, and whole argument
// vectors that never let a host name read as an option.
#include <string>
#include <vector>

#include "VornCore/Result.h"

namespace vorn::SshCommand {

std::string program();
// /tmp/vorn-ssh-<uid>, made 0700 when missing. Refused when something else is there: a link, a file,
// a folder of another user, or one that others may enter (they could plant a master connection).
Result<std::string, std::string> controlFolder();
// ssh, the lobby's options, the host and one remote command; refused for a name that is no host name.
Result<std::vector<std::string>, std::string> argv(const std::string& host, const std::string& remoteCommand);
// ssh -o ControlPath=… -O exit <host>.
Result<std::vector<std::string>, std::string> exitMasterArgv(const std::string& host);

}  // namespace vorn::SshCommand
