// The agent tile's tabs in the user defaults ("multi.*"), written whenever the tabs change and read
// once at start to reopen the tile with the agents and lanes still alive.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Vorn/agentdesk/AgentTabsRestore.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/control/TabsRestore.h"

namespace vorn {

namespace {

// A list of integers, or empty when the value is missing or anything else.
std::vector<int64_t> integers(const std::optional<nlohmann::json>& value) {
    std::vector<int64_t> out;
    if (!value || !value->is_array()) return out;
    for (const auto& v : *value) {
        // One element of another kind discards the whole list, so [12, "x", 14] comes back empty
        // and not as [12, 14].
        if (!v.is_number_integer()) return {};
        out.push_back(v.get<int64_t>());
    }
    return out;
}

// The same all-or-nothing rule for strings: ["a", 3] gives an empty list, so a damaged value never
// restores half a set of lanes.
std::vector<std::string> texts(const std::optional<nlohmann::json>& value) {
    std::vector<std::string> out;
    if (!value || !value->is_array()) return out;
    for (const auto& v : *value) {
        if (!v.is_string()) return {};
        out.push_back(v.get<std::string>());
    }
    return out;
}

}  // namespace

void AgentTabsRestore::save() {
    auto& defaults = UserDefaults::standard();
    AgentDesk& agents = sessions.agentSide();
    // Closing touches only the flag. The older pids, lanes and current tab stay stored, and
    // restore() checks the flag before it reads them.
    if (!agents.linkOpen()) return defaults.setBool("multi.open", false);
    auto saved = agents.savedTabs();
    defaults.setBool("multi.open", true);
    defaults.setJson("multi.pids", saved.pids);
    defaults.setJson("multi.lanes", saved.lanes);
    defaults.setString("multi.current", saved.current);
    // The workspace is written only when the window and its workspace are both known; otherwise
    // the last stored number stays.
    if (auto window = agents.linkWindow())
        if (auto workspace = sessions.side.windows->workspaceOf(*window)) defaults.setInteger("multi.workspace", *workspace);
}

void AgentTabsRestore::restore() {
    auto& defaults = UserDefaults::standard();
    AgentDesk& agents = sessions.agentSide();
    if (!defaults.boolFor("multi.open", false) || agents.linkOpen()) return;
    TabsRestore::Saved saved;
    saved.pids = integers(defaults.json("multi.pids"));
    saved.lanes = texts(defaults.json("multi.lanes"));
    saved.current = defaults.string("multi.current").value_or("");
    // Read before any tab opens: every opened tab saves the tabs again, workspace included.
    const auto workspace = defaults.integer("multi.workspace");
    const auto liveLanes = sessions.laneHolders();
    const auto board = agents.bridgeAgents();
    std::vector<int64_t> boardPids;
    for (const auto& a : board) boardPids.push_back(a.record.pid);
    // Agent pids named by the saved lanes' own record files, which the plan receives beside the
    // board's pids. A lane without a record or an integer agent_pid adds nothing.
    std::set<int64_t> laneAgents;
    for (const auto& id : saved.lanes)
        if (auto record = LaneLink::record(id))
            if (auto p = record->find("agent_pid"); p != record->end() && p->is_number_integer())
                laneAgents.insert(p->get<int64_t>());
    auto plan = TabsRestore::plan(saved, liveLanes, boardPids, laneAgents);
    if (!plan) return;
    // The pid must belong to a record in board. The reference points into that local list, which
    // stays unchanged while the tabs open.
    auto agentOf = [&](int64_t pid) -> const BridgeAgent& {
        return *std::find_if(board.begin(), board.end(), [&](const BridgeAgent& a) { return a.record.pid == pid; });
    };
    // This agent goes first because the lane tabs below are added only once the tile is open.
    agents.openLink(agentOf(plan->opening), false);
    for (const auto& [id, crew] : plan->lanes)
        if (agents.linkOpen()) agents.linkLane(id, crew, false);
    for (int64_t pid : plan->restored) agents.openLink(agentOf(pid), false);
    // The front tab comes last and is the only call passing true, so the tabs opened after the
    // first cannot end up in front of it.
    if (plan->frontLane) {
        if (agents.linkOpen()) agents.linkLane(plan->frontLane->first, plan->frontLane->second, true);
    } else {
        agents.openLink(agentOf(plan->frontPid), true);
    }
    // The move waits until the tabs are open, since there is no window to move before that.
    if (workspace && agents.linkOpen())
        if (auto window = agents.linkWindow()) {
            sessions.side.windows->moveToWorkspace(*window, int(*workspace));
            save();  // the opening tabs saved the workspace they opened on
        }
    // The counts are those of the plan, not of tabs confirmed open.
    Log::info(fmt::format("link: DERODADODE restored \u2014 {} terminal tab(s), {} structured", plan->restored.size(),
                          plan->lanes.size()));
}

}  // namespace vorn
