// The action ring's live agents (from the last blocked-agent scan, so building the ring reads no
// file), the jump to one of them, and an agent's links for the ask assistant and the `term` verbs.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Platform/files/Paths.h"
#include "VornCore/ask/AskRouter.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agents/AgentDesk.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/agents/DeskAgents.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace {

constexpr uint64_t kLinksTail = 786'432;

// The JSON escapes of a transcript line read in one pass, left to right, so that an escaped backslash
// before an "n" (C:\\new) stays a backslash and an "n".
std::string unescaped(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 == line.size()) {
            out += line[i];
            continue;
        }
        const char next = line[++i];
        switch (next) {
            case 'n': out += '\n'; break;
            case 't': out += ' '; break;
            case '"': out += '"'; break;
            case '/': out += '/'; break;
            case '\\': out += '\\'; break;
            default:
                out += '\\';
                out += next;
        }
    }
    return out;
}

int rank(const std::string& status) {
    if (status == "waiting") return 0;
    if (status == "busy") return 1;
    return 2;
}

}  // namespace

std::vector<RingLooks::Agent> LiveAgents::ringAgents() {
    std::vector<AgentRecord> byStart = liveAgents;
    std::stable_sort(byStart.begin(), byStart.end(), [](const AgentRecord& a, const AgentRecord& b) {
        return a.startedAt.value_or(Date::min()) < b.startedAt.value_or(Date::min());
    });
    std::map<int64_t, std::string> labels;
    std::map<std::string, int> seen;
    for (const auto& r : byStart) {
        const std::string base = AgentRecord::projectName(r.cwd);
        const int n = ++seen[base];
        labels[r.pid] = n == 1 ? base : base + "\u00B7" + std::to_string(n);
    }
    std::stable_sort(byStart.begin(), byStart.end(),
                     [](const AgentRecord& a, const AgentRecord& b) { return rank(a.status) < rank(b.status); });
    std::vector<RingLooks::Agent> out;
    for (const auto& r : byStart)
        out.push_back({static_cast<int>(r.pid), labels.count(r.pid) ? labels[r.pid] : std::string(),
                       r.status == "busy" ? "working" : r.status});
    return out;
}

void LiveAgents::openAgent(int64_t pid) {
    auto record = std::find_if(liveAgents.begin(), liveAgents.end(), [&](const AgentRecord& r) { return r.pid == pid; });
    if (record == liveAgents.end()) {
        side.windows->flash("AGENT GONE");
        return;
    }
    BridgeAgent agent;
    agent.record = *record;
    for (const auto& [id, tile] : side.holders->terms) {
        const auto& rec = tile->record();
        if (rec.is_object() && JsonPick::integral(rec, "pid") == pid) {
            agent.crew = tile->crew;
            agent.holderID = id;
            break;
        }
    }
    watchAgent(agent);
}

std::vector<LinkFinder::Harvested> LiveAgents::linksFor(const std::optional<std::string>& agent) {
    if (!agent) {
        LinkTile* tile = side.holders->linkTile();
        return tile && tile->chips ? tile->chips->links : std::vector<LinkFinder::Harvested>{};
    }
    const std::string wanted = AskRouter::key(*agent);
    // The agent side's list when one is set (the same live list in the program, a scripted one in tests).
    const auto agents = side.holders->agentDesk ? side.holders->agentDesk->bridgeAgents() : bridgeAgents();
    // A display name wins over another agent's project name ("api" is API, not API·2).
    auto found = std::find_if(agents.begin(), agents.end(),
                              [&](const BridgeAgent& a) { return AskRouter::key(a.label()) == wanted; });
    if (found == agents.end())
        found = std::find_if(agents.begin(), agents.end(), [&](const BridgeAgent& a) {
            return AskRouter::key(AgentRecord::projectName(a.record.cwd)) == wanted;
        });
    if (found == agents.end()) return {};
    auto path = found->record.transcriptPath(Paths::home());
    if (!path) return {};
    auto text = tail(*path, kLinksTail);
    if (!text) return {};
    std::vector<std::pair<std::string, std::optional<Date>>> lines;
    for (auto line : UnicodeText::split(*text, '\n', false)) lines.push_back({unescaped(line), std::nullopt});
    return LinkFinder::harvest(lines);
}

}  // namespace vorn
