#pragma once
// The agent side of the desk that the `term` verbs and the tab restore drive: the board of live
// agents, the agent tile (DERODADODE) and its tabs, the bridge board, agent sessions started, moved
// and resumed, and the session ledger. One interface, so that the verbs answer the same whether the
// agent tile and the board are open or not; `LinkDesk` is the desk's, tests script their own.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Vorn/base/CommandResult.h"
#include "VornCore/agents/AgentHost.h"
#include "VornCore/bridge/BridgeAgent.h"
#include "VornCore/agents/NewSession.h"
#include "VornCore/agents/SessionLedger.h"

namespace vorn {

class AgentDesk {
public:
    virtual ~AgentDesk() = default;

    // What an agent tile operation on a tab answers: its ok flag, its text and, for lane
    // operations, the lane's fields.
    struct TabAnswer {
        bool ok = false;
        std::string text;
        nlohmann::json fields = nlohmann::json::object();
    };
    // The tabs to restore: pids of the tabs without a lane and lane ids, each in tab order, and the
    // tab in front ("lane:<id>", "pid:<pid>" or "").
    struct SavedTabs {
        std::vector<int64_t> pids;
        std::vector<std::string> lanes;
        std::string current;
    };
    struct Recovery {
        std::vector<SessionLedger::Entry> all;
        std::vector<SessionLedger::Entry> restart;
    };

    // ---- The board.
    // Built afresh: crew agents first, then working ones, then the most recently started.
    virtual std::vector<BridgeAgent> bridgeAgents() = 0;
    virtual AgentHost hostOf(const BridgeAgent& agent) = 0;
    // Why the agent cannot be moved into the desk now; none when it can.
    virtual std::optional<std::string> moveBlocker(const BridgeAgent& agent) = 0;
    // Moves the agents without a blocker in from Terminal or iTerm2, asking first when `ask`.
    virtual void moveToVorn(const std::vector<BridgeAgent>& agents, bool ask) = 0;
    // The links harvested from an agent's transcript tail, or from the agent tile's current tab.
    virtual nlohmann::json linksFor(const std::optional<std::string>& agent) = 0;
    // The agent CLI version of the agent's transcript ("current" when none) and its slash commands.
    virtual std::pair<std::string, nlohmann::json> slashCommands(const BridgeAgent& agent) = 0;

    // ---- The agent tile.
    virtual bool linkOpen() = 0;
    virtual std::vector<std::string> linkTabs() = 0;
    virtual bool filesOpen() = 0;
    // Opens the tile when needed with the agent's tab (brought to the front with focus).
    virtual void openLink(const BridgeAgent& agent, bool focus) = 0;
    // Opens the tile (every live agent and lane tabbed) or closes it.
    virtual void toggleLink(const std::optional<BridgeAgent>& focus) = 0;
    // Takes the tile off the desk when it is open (its window was closed on the desk).
    virtual void closeLink() {}
    // The processes of a tab (its agent, its holder): the structured tab of that name, or the current
    // tab when none is named. Empty while the tile is closed or no such tab exists.
    virtual std::vector<int64_t> tabProcesses(const std::optional<std::string>& laneTab) { (void)laneTab; return {}; }
    virtual void setFiles(bool open) = 0;
    virtual void answer(int option) = 0;
    virtual TabAnswer drillOp(const std::string& tab, const std::string& id) = 0;
    virtual TabAnswer endTab(const std::string& tab) = 0;
    virtual TabAnswer restartTab(const std::string& tab, bool fresh) = 0;
    virtual TabAnswer laneOp(const std::string& tab, const std::string& op, const std::string& value) = 0;
    virtual void find(const std::string& text) = 0;
    virtual void linkHolder(const std::string& id, int64_t pid, const std::string& crew,
                            const std::optional<std::string>& cwd) = 0;
    virtual void linkLane(const std::string& holderID, const std::string& crew, bool focus) = 0;
    virtual CommandResult reviewCLI(const std::string& sub) = 0;
    virtual SavedTabs savedTabs() = 0;
    virtual void sendHail(const std::string& text) = 0;
    virtual void setMode(const std::string& mode) = 0;
    virtual void setModel(const std::string& alias) = 0;
    virtual void setEffort(const std::string& effort) = 0;
    // The tile's window number while it is open.
    virtual std::optional<uint32_t> linkWindow() = 0;

    // ---- The bridge board.
    virtual bool bridgeOpen() = 0;
    virtual void toggleBridge() = 0;
    // The left and right panels shown.
    virtual std::pair<std::string, std::string> bridgeViews() = 0;
    virtual void showBridgeView(const std::optional<std::string>& left, const std::optional<std::string>& right) = 0;

    // ---- Sessions.
    // ("terminal" or "lane", id), or none after flashing why the start failed.
    virtual std::optional<std::pair<std::string, std::string>> newSession(NewSession kind, const std::string& cwd) = 0;
    // A structured claude session in the folder; a failure shows on the consoles.
    virtual void newStructured(const std::string& cwd) = 0;
    virtual Recovery recovery() = 0;
    virtual void resumeAllRecovered(const std::vector<std::string>& sessionIds) = 0;
    virtual void resumeRecovered(const std::string& sessionId, bool fresh, const std::string& from) = 0;
    // The ledger notes the agent's session as ended cleanly.
    virtual void ledgerEnded(int64_t pid) = 0;
};

}  // namespace vorn
