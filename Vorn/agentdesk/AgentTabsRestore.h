#pragma once
// The agent tile's tabs in the user defaults ("multi.*"): written whenever the tabs change, and read
// once at start to reopen the tile with the agents and lanes still alive. A component of the
// terminal sessions (Vorn/agents/TermSessions.h). Main thread only.

namespace vorn {

class TermSessions;

class AgentTabsRestore {
public:
    explicit AgentTabsRestore(TermSessions& sessions) : sessions(sessions) {}
    AgentTabsRestore(const AgentTabsRestore&) = delete;
    AgentTabsRestore& operator=(const AgentTabsRestore&) = delete;

    // Writes the open tile's tabs, its current tab and its workspace; only "closed" when it is not open.
    void save();
    // Reopens the saved tabs that are still alive, unless the tile is already open.
    void restore();

private:
    TermSessions& sessions;
};

}  // namespace vorn
