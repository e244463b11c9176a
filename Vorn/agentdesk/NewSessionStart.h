#pragma once
// A new session of a kind (a lane when a lane-capable holder is here, else a terminal command), and
// a new crew member beside an agent. A component of the terminal sessions
// (Vorn/agents/TermSessions.h). Main thread only.
#include <optional>
#include <string>
#include <utility>

#include "VornCore/agents/NewSession.h"
#include "VornCore/bridge/BridgeAgent.h"

namespace vorn {

class TermSessions;

class NewSessionStart {
public:
    explicit NewSessionStart(TermSessions& sessions) : sessions(sessions) {}
    NewSessionStart(const NewSessionStart&) = delete;
    NewSessionStart& operator=(const NewSessionStart&) = delete;

    // ("lane" | "terminal", the new id), none when it could not start (flashed).
    std::optional<std::pair<std::string, std::string>> session(NewSession kind, const std::string& cwd);
    // A linked session while the agent tile is open, else claude in a terminal tile; in the agent's
    // folder, or home.
    void crew(const std::optional<BridgeAgent>& near);

private:
    TermSessions& sessions;
};

}  // namespace vorn
