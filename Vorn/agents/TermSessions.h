#pragma once
// Terminal sessions in holders as a part of the desk: the attached terminal tiles, the agent side's
// interface, structured and linked sessions, the `term` verb's sessions and the agent tile's tabs
// across restarts (Vorn/agentdesk/TermSessions.cpp, HailHolder.cpp). The starts of new sessions and
// the tabs kept across restarts are owned components (Vorn/agentdesk/StructuredStart, LinkedStart,
// NewSessionStart, AgentTabsRestore); the holder programs are Vorn/agents/HolderPrograms.h; the verb
// itself is Vorn/control/TermCommand.h. A part of the agent side (Vorn/agents/DeskAgents.h), made
// with it. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Vorn/base/CommandResult.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/agents/NewSession.h"
#include "VornCore/bridge/BridgeAgent.h"

namespace vorn {

class AgentDesk;
class AgentTabsRestore;
class LinkedStart;
class LinkTile;
class NewSessionStart;
class StructuredStart;
class DeskAgents;
class TermTile;
struct VornConfig;

class TermSessions {
public:
    explicit TermSessions(DeskAgents& side);
    ~TermSessions();
    TermSessions(const TermSessions&) = delete;
    TermSessions& operator=(const TermSessions&) = delete;

    // The agent side this part belongs to: its siblings and the desk's windows.
    DeskAgents& side;

    // The attached terminal tiles by holder session id.
    std::map<std::string, std::shared_ptr<TermTile>> terms;
    // The agent tile, board, bridge, recovery and ledger; a desk without agents until they are built.
    std::shared_ptr<AgentDesk> agentDesk;
    // `agentDesk`, made the stand-in on first use when nothing set it.
    AgentDesk& agentSide();
    // The holder for terminal sessions: `vorn-zire` beside the running program.
    std::string holderPath() const;
    // Starts a holder for the command and attaches a tile (on the desk when shown); the new id.
    std::optional<std::string> newTerm(const std::string& crew, const std::string& cwd,
                                       const std::vector<std::string>& command, bool shown);
    bool attachTerm(const std::string& id, const std::string& crew, bool shown);
    void termGone(TermTile& tile);
    void endTerm(TermTile& tile, const std::string& why);
    static std::string nextNumbered(const std::string& name, const std::set<std::string>& taken);
    // The live structured holder sessions as (id, crew).
    std::vector<std::pair<std::string, std::string>> laneHolders();
    // The session's tile, attaching a hidden one for a terminal session that has none.
    std::shared_ptr<TermTile> holderTile(const std::string& id);
    // A reloaded configuration's terminal font, given to every open terminal tile that lacks it.
    void applyTermFont(const VornConfig& config);
    CommandResult endHolderCLI(const std::string& id);
    // The agents a `move --when-idle` watch waits for, by pid: one watch each (the `term` verb's,
    // Vorn/control/TermMoveCommands.cpp).
    std::set<int64_t> moveWatches;
    // The agent tile's tabs in the user defaults, and reopened from them at start.
    const std::unique_ptr<AgentTabsRestore> tabs;
    void saveMulti();
    void restoreMulti();
    // A random "%08x" session id that no record or socket in the sessions folder uses yet.
    static std::string drawSessionId();
    // Takes a new tile into `terms` with its callbacks, on the desk or off it.
    void adoptTerm(const std::shared_ptr<TermTile>& tile, bool shown);
    void hideTerm(const std::string& id);
    void showTerm(const std::string& id);
    // The open agent tile, none while closed.
    LinkTile* linkTile();
    // The starts of new sessions: structured (a lane holder), linked (claude in a hidden terminal
    // tabbed in the agent tile), and of a kind or beside an agent.
    const std::unique_ptr<StructuredStart> structured;
    const std::unique_ptr<LinkedStart> linked;
    const std::unique_ptr<NewSessionStart> starts;
    std::optional<std::string> newStructured(const std::string& cwd, const std::string& agent,
                                             const std::optional<std::string>& crew,
                                             const std::vector<std::string>& claudeArgs,
                                             const std::optional<std::string>& greet);
    // False when its holder did not start (nothing will be tabbed).
    bool newLinked(const std::string& cwd, const std::optional<std::string>& resume, std::optional<int64_t> replacing,
                   const std::optional<std::string>& greet);
    std::optional<std::pair<std::string, std::string>> newSession(NewSession kind, const std::string& cwd);
    void newCrew(const std::optional<BridgeAgent>& near);
    void hailHolder(const std::string& id, const std::string& text);
    void endHolder(const std::string& id);
    // At start: the terminal tiles of the sessions folder attached again, stale files removed.
    void reattachTerms();
    // True when the window was a terminal tile (ended or detached).
    bool detachTerm(WindowID id);
};

}  // namespace vorn
