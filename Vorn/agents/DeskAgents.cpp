// The agent side's parts made together, and its return at start: the terminal tiles reattached, the
// board back on the workspace it was left on, the ledger started and the agent tile's tabs reopened.
#include "Vorn/agents/DeskAgents.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/TermSessions.h"

namespace vorn {

DeskAgents::DeskAgents(RunLoop& loop, std::unique_ptr<AgentWindows> windows)
    : loop(loop),
      windows(std::move(windows)),
      holders(std::make_shared<TermSessions>(*this)),
      sessions(std::make_shared<SessionRecovery>(*this)),
      live(std::make_shared<LiveAgents>(*this)) {}

DeskAgents::~DeskAgents() = default;

void DeskAgents::restoreAtStart() {
    holders->reattachTerms();
    // The board comes back as it was left ("bridge.open").
    if (UserDefaults::standard().boolFor("bridge.open", false) && !holders->agentSide().bridgeOpen()) {
        // ...on the workspace it was left on (read first: the board's first refresh writes where it opened).
        const auto ws = UserDefaults::standard().integer("bridge.workspace");
        holders->agentSide().toggleBridge();
        if (auto board = windows->bridgeWindow(); ws && board) windows->moveToWorkspace(*board, int(*ws));
    }
    sessions->startLedger();
    holders->restoreMulti();
}

void DeskAgents::applyTermFont(const VornConfig& config) { holders->applyTermFont(config); }

bool DeskAgents::detachTerm(WindowID id) { return holders->detachTerm(id); }

void DeskAgents::closeLink() { holders->agentSide().closeLink(); }

std::vector<BridgeAgent> DeskAgents::blockedAgents() { return live->blocked; }

void DeskAgents::watchAgent(const BridgeAgent& agent) { live->watchAgent(agent); }

}  // namespace vorn
