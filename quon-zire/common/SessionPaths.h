#pragma once
// The files of one session in the sessions directory.
#include <string>

#include "quon-zera/Result.h"

namespace quon {

struct SessionPaths {
    std::string socket;       // <id>.sock
    std::string socket_tmp;   // <id>.sock.tmp, the socket while it is being set up
    std::string record;       // <id>.json
    std::string record_tmp;   // <id>.json.tmp
    std::string signals_log;  // <id>.signals.log
    std::string agent_log;    // <id>.agent.log
};

// The paths of session `id` in `dir`. Refuses an identifier that is not 1 to 16 hexadecimal digits,
// so that no path is ever built from anything else.
Result<SessionPaths, std::string> session_paths(const std::string& dir, const std::string& id);

}  // namespace quon
