#pragma once
// A window manager in a private short home with a scripted agent side, on the manual clock, and
// small helpers for the agent desk's tests: executable scripts, the log's text, polling the loop.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "support/ProjectFolders.h"
#include "tests/Vorn/agents/ScriptedAgentDesk.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {

struct AgentDeskHome : ManagerDesk {
    ScopedEnv sessionsEnv{"VORN_SESSIONS_DIR", std::nullopt};
    std::shared_ptr<ScriptedAgentDesk> agents = std::make_shared<ScriptedAgentDesk>();

    AgentDeskHome() {
        makeManager();
        deskAgents(*wm).holders->agentDesk = agents;
    }
    ~AgentDeskHome() override {
        deskAgents(*wm).holders->terms.clear();
        // The manager goes before the sessions folder's variable is restored, as it was made after it.
        wm.reset();
    }

    bool until(const std::function<bool()>& p, double seconds = 10) {
        return eventually(p, seconds, [this] { loop.runOnce(0.01); });
    }
    // An executable shell script in the home.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = home / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string logText() const { return readWholeFile(Log::url()).value_or(""); }
    bool logged(const std::string& line) const { return logText().find(line) != std::string::npos; }
    size_t loggedCount(const std::string& line) const {
        const std::string text = logText();
        size_t n = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    }
    std::string sessions() const { return LaneLink::sessionsFolder(); }
};

}  // namespace vorn::test
