#pragma once
// The agent side as a part of the desk: the terminal sessions in holders, the session ledger and
// the recovery list, the live agents and the idea store, with what they ask of the desk's windows.
// It is the window manager's `AgentSideHooks` (made with the manager, Vorn/shell/DeskAssembly.cpp),
// which is all the manager holds of it; the parts reach each other through it. Every timer and
// posted step of the parts holds it weakly and does nothing once it is gone. Main thread only.
#include <memory>
#include <optional>
#include <vector>

#include "Vorn/agents/AgentWindows.h"
#include "Vorn/windows/AgentSideHooks.h"

namespace vorn {

class DeskCore;
class LiveAgents;
class RunLoop;
class SessionRecovery;
class TermSessions;
class Thoughts;

class DeskAgents final : public AgentSideHooks, public std::enable_shared_from_this<DeskAgents> {
public:
    DeskAgents(RunLoop& loop, std::unique_ptr<AgentWindows> windows);
    ~DeskAgents() override;
    DeskAgents(const DeskAgents&) = delete;
    DeskAgents& operator=(const DeskAgents&) = delete;

    RunLoop& loop;
    const std::unique_ptr<AgentWindows> windows;
    // The terminal tiles, the agent tile's side and the `term` verb (Vorn/agents/TermSessions.h).
    const std::shared_ptr<TermSessions> holders;
    // The session ledger and the recovery list (Vorn/agents/SessionRecovery.h).
    const std::shared_ptr<SessionRecovery> sessions;
    // The board's agent list, the blocked watch, the ring's agent slice (Vorn/agents/LiveAgents.h).
    const std::shared_ptr<LiveAgents> live;
    // The idea queue (Vorn/agentdesk/ThoughtsWiring.cpp): the store, made on first use (its sidecar
    // loaded and pruned, delivery armed), kept for this part's life; tests put theirs in first.
    std::shared_ptr<Thoughts> thoughtsStore;
    Thoughts& thoughts();

    // ---- What the window manager asks of the agent side.
    void restoreAtStart() override;
    void applyTermFont(const VornConfig& config) override;
    bool detachTerm(WindowID id) override;
    void closeLink() override;
    std::vector<BridgeAgent> blockedAgents() override;
    void watchAgent(const BridgeAgent& agent) override;
};

// The agent side a manager was made with, for the verbs, the ask engine and the shell that reach it
// from the manager (defined beside the manager's `AgentWindows`, Vorn/agentdesk/DeskAgentWindows.cpp).
DeskAgents& deskAgents(DeskCore& wm);

}  // namespace vorn
