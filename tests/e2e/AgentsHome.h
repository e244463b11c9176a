#pragma once
// A private home for the running program with live agents: the desk of its own tiles only, the
// fake claude behind structured lanes and the session holder for them, and the fake terminal claude
// first on PATH (a `claude` link in <home>/bin, kept first by ~/.profile for the login shells the
// holder runs commands in), logging to <home>/tui.log.
#include <unistd.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "support/TestSupport.h"

namespace vorn::test {

struct AgentsHome {
    explicit AgentsHome(const std::string& prefix)
        : home(prefix), bin(home.path() + "/bin"), env("HOME", home.path()),
          path("PATH", bin + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")),
          tuiLog("FAKE_TUI_LOG", home.path() + "/tui.log") {
        ready = Paths::makeDirectories(bin) &&
                ::symlink((std::string(VORN_FIXTURES_DIR) + "/agents/fake-claude-tui").c_str(), (bin + "/claude").c_str()) == 0 &&
                writeFileAtomically(home.path() + "/.profile", "PATH=\"" + bin + ":$PATH\"\n").has_value();
    }
    TempDir home;
    std::string bin;
    ScopedEnv env;
    // A desk of our own tiles only: no application window lies over them where they are clicked.
    ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    ScopedEnv noSessions{"VORN_SESSIONS_DIR", std::nullopt};
    ScopedEnv lanes{"QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude"};
    ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    ScopedEnv laneHolder{"VORN_LANE_HOLDER", std::string(VORN_BIN_DIR) + "/quon-hold"};
    ScopedEnv path;
    ScopedEnv shell{"SHELL", std::string("/bin/sh")};
    ScopedEnv tuiLog;
    bool ready = false;
};

}  // namespace vorn::test
