#pragma once
// Terminal sessions in holders as a part of the desk: the attached terminal tiles, the agent side's
// interface, the holder programs and their one-shot verbs, structured and linked sessions, the `term`
// verb's sessions and the agent tile's tabs across restarts (Vorn/agents/HolderPaths.cpp;
// Vorn/agentdesk/TermSessions.cpp, NewStructured.cpp, NewLinked.cpp, NewSessionStart.cpp,
// HailHolder.cpp, AgentTabsRestore.cpp; the verb itself is Vorn/control/TermCommand.h). A part of the agent side
// (Vorn/agents/DeskAgents.h), made with it. Main thread only.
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
class LinkTile;
class DeskAgents;
class TermTile;
struct VornConfig;

class TermSessions {
public:
    explicit TermSessions(DeskAgents& side) : side(side) {}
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
    // A lane-capable holder (VORN_LANE_HOLDER, else that `vorn-zire` when it carries the holder's
    // mark, else a developer build), or none.
    static std::optional<std::string> laneHolderPath();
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
    void saveMulti();
    void restoreMulti();
    // Holder one-shot verbs, terminal tiles off and on the desk, structured and linked sessions.
    struct HolderRun {
        int32_t code = -1;  // the exit status, the signal that ended it, -1 when it could not start
        std::string out;
        bool timedOut = false;
    };
    // How long a one-shot holder verb may run (10 s; tests shorten it).
    static double holderDeadline;
    // A random "%08x" session id that no record or socket in the sessions folder uses yet.
    static std::string drawSessionId();
    // Runs a holder verb to its end on the calling thread (never the main thread).
    static HolderRun runHolder(const std::string& path, const std::vector<std::string>& arguments);
    static bool scratchFolder(const std::string& path);
    // Takes a new tile into `terms` with its callbacks, on the desk or off it.
    void adoptTerm(const std::shared_ptr<TermTile>& tile, bool shown);
    void hideTerm(const std::string& id);
    void showTerm(const std::string& id);
    // The open agent tile, none while closed.
    LinkTile* linkTile();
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
