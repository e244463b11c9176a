#pragma once
// The agent tile's agents ended or restarted: the polite end ("/exit", asking first when a person is
// there), restarting an exited agent, the stale-version restart and notice, and the command line's
// end and restart by tab name or pid. Remote tabs are never restarted, and a tab that cannot be ended
// says so instead of pretending. Made with the tile, which owns it.
#include <optional>
#include <string>
#include <utility>

namespace vorn {

class LinkTile;

class EndRestart {
public:
    explicit EndRestart(LinkTile& tile) : tile_(tile) {}
    EndRestart(const EndRestart&) = delete;
    EndRestart& operator=(const EndRestart&) = delete;

    // Ends the agent of tab `index` (asking first with `ask`), then removes the tab or restarts it.
    void confirmEnd(int index, bool thenRestart, bool ask);
    void restart(int index, bool fresh);
    // Restarts the idle tabs on an older agent version after one question.
    void restartStaleIdle();
    // Reads the installed agent version (the tile's refresh) and tells once of tabs on an older one.
    void noteClaudeUpdate();
    std::pair<bool, std::string> endTab(const std::string& tab);
    std::pair<bool, std::string> restartTab(const std::string& tab, bool fresh);

    // The agent version installed, as last read.
    std::optional<std::string> claudeInstalled;

private:
    LinkTile& tile_;
    std::optional<std::string> announced_;  // the version last told of
};

}  // namespace vorn
