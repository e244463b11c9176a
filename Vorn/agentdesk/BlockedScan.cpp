// The watch of agents waiting on the user: the live records and the blocked agents, oldest first,
// shown in every console's comms pad (repainted only when the names change); the agent-state store
// observes every pass. A pass runs when the agent tool's session folder changes (an agent's status
// is written to its file, a file comes or goes) or a live agent's process ends (a crashed agent
// leaves its file behind), instead of listing the folder every 2 s; the timer stays only where the
// kernel gives no watch. Also bringing one agent into view: its tab, its terminal tile or the window
// its process tree anchors.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "Platform/core/ProcessEndWatch.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/FolderWatch.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/bridge/AgentStates.h"
#include "Vorn/base/Log.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"

namespace vorn {
namespace {

constexpr double kScanEvery = 2.0;
// Changes that come close together (an agent rewriting its file) make one pass.
constexpr double kScanCoalesce = 0.1;
constexpr size_t kWalk = 12;

std::string displayName(const BridgeAgent& agent) { return agent.label(); }

}  // namespace

void LiveAgents::watchBlocked() {
    if (blockedTimer != 0 || sessionFolderWatch) return;
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    auto rescan = [weak] {
        auto self = weak.lock();
        if (!self || self->live->blockedScanQueued) return;
        self->live->blockedScanQueued = true;
        self->loop.after(kScanCoalesce, [weak] {
            if (auto self = weak.lock()) {
                self->live->blockedScanQueued = false;
                self->live->scanBlocked();
            }
        });
    };
    auto changed = [weak, rescan] {
        if (auto self = weak.lock()) ++self->live->sessionFolderChanges;
        rescan();
    };
    sessionFolderWatch = std::make_shared<FolderWatch>(AgentStates::shared().sessionsDir(), changed, side.loop);
    liveAgentEnds = std::make_shared<ProcessEndWatch>([rescan](pid_t) { rescan(); }, side.loop);
    AgentStates::shared().declared = rescan;
    if (!sessionFolderWatch->active()) pollBlocked();
    scanBlocked();
}

void LiveAgents::pollBlocked() {
    if (blockedTimer != 0) return;
    std::weak_ptr<DeskAgents> weak = side.weak_from_this();
    blockedTimer = side.loop.everyAligned(kScanEvery, [weak] {
        if (auto self = weak.lock()) self->live->scanBlocked();
    });
}

void LiveAgents::scanBlocked() {
    // An unlistable folder is not an empty one: skip the pass rather than drop every declaration.
    auto live = AgentStates::shared().liveRecords();
    if (!live) return;
    std::map<int64_t, std::pair<std::string, std::string>> held;
    for (const auto& [id, tile] : side.holders->terms) {
        const auto& record = tile->record();
        if (auto pid = record.is_object() ? JsonPick::integral(record, "pid") : std::nullopt)
            held.emplace(*pid, std::make_pair(id, tile->crew));
    }
    std::vector<BridgeAgent> waiting;
    for (const auto& r : *live) {
        if (r.status != "waiting") continue;
        BridgeAgent a;
        a.record = r;
        if (auto h = held.find(r.pid); h != held.end()) {
            a.holderID = h->second.first;
            a.crew = h->second.second;
        }
        waiting.push_back(std::move(a));
    }
    std::stable_sort(waiting.begin(), waiting.end(), [](const BridgeAgent& a, const BridgeAgent& b) {
        return a.record.startedAt.value_or(Date::min()) < b.record.startedAt.value_or(Date::min());
    });
    blocked = std::move(waiting);
    std::vector<std::string> names;
    for (const auto& a : blocked) names.push_back(AgentRecord::projectName(a.record.cwd));
    side.windows->showBlocked(names);
    AgentStates::shared().observe(*live);
    if (liveAgentEnds) {
        std::set<pid_t> pids;
        for (const auto& r : *live) pids.insert(static_cast<pid_t>(r.pid));
        if (!liveAgentEnds->follow(pids)) pollBlocked();
    }
    liveAgents = std::move(*live);
}

void LiveAgents::watchAgent(const BridgeAgent& agent) {
    const std::string name = displayName(agent);
    if (LinkTile* tile = side.holders->linkTile()) {
        const bool tabbed = std::any_of(tile->sessions.begin(), tile->sessions.end(),
                                        [&](const auto& s) { return s.pid == agent.record.pid; });
        if (tabbed) {
            tile->focus(agent.record.pid);
            Log::info("watch: " + name + " \u2192 its DERODADODE tab");
            if (auto id = side.holders->agentSide().linkWindow()) side.windows->goTo(*id);
            return;
        }
    }
    if (agent.holderID && side.holders->terms.count(*agent.holderID)) {
        const std::string id = *agent.holderID;
        side.holders->showTerm(id);
        std::weak_ptr<DeskAgents> weak = side.weak_from_this();
        side.loop.post([weak, id] {
            auto self = weak.lock();
            if (!self) return;
            auto it = self->holders->terms.find(id);
            if (it != self->holders->terms.end() && it->second->window) self->windows->goTo(it->second->window->windowNumber());
        });
        return;
    }
    std::vector<int32_t> pids;
    int64_t pid = agent.record.pid;
    while (pid > 1 && pids.size() < kWalk) {
        pids.push_back(static_cast<int32_t>(pid));
        auto facts = ProcessTable::facts(static_cast<pid_t>(pid));
        if (!facts) break;
        pid = facts->parent;
    }
    if (auto window = side.windows->anchorWindow(pids)) side.windows->goTo(*window);
    else side.windows->flash(name + " \u00B7 NO WINDOW FOUND");
}

}  // namespace vorn
