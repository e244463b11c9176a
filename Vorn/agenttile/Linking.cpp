// Tabs entering the agent tile: live agents, structured lanes and holder-hosted terminal agents, a
// restarted agent taking its old tab's place, and the small look-ups other code finds tabs with.
#include "Vorn/agenttile/LinkTile.h"

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/base/Log.h"
#include "VornCore/agenttile/LinkFinder.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {

// An agent without a name takes its project's name, worked out from its working folder.
std::string tabName(const BridgeAgent& agent) {
    return UnicodeText::upper(agent.name.empty() ? AgentRecord::projectName(agent.record.cwd) : agent.name);
}

// A holder record's agent pid; 0 counts as absent.
int64_t recordPid(const nlohmann::json& record) {
    // The order matters: agent_pid wins over pid, and a missing, non-integer, zero or negative
    // value falls through to the next key. So {"agent_pid": 0, "pid": 812} gives 812.
    for (const char* key : {"agent_pid", "pid"}) {
        auto v = record.find(key);
        if (v != record.end() && v->is_number_integer() && v->get<int64_t>() > 0) return v->get<int64_t>();
    }
    return 0;
}

}  // namespace

// Looks for the pid among the local lane tabs, then among the local terminal tabs, and appends a
// new tab only when both fail, so one agent does not get two tabs. Without focus an existing tab
// is left as it is.
void LinkTile::link(const BridgeAgent& agent, bool focusIt) {
    const int64_t pid = agent.record.pid;
    // Lanes without an agent pid carry 0, so the pid > 0 test keeps an agent of pid 0 from
    // matching one of them.
    for (size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].lane && !sessions[i].remote && sessions[i].pid == pid && pid > 0) {
            if (focusIt) switchTo(int(i));
            return;
        }
    auto existing = std::find_if(sessions.begin(), sessions.end(),
                                 [&](const Session& s) { return !s.lane && !s.remote && s.pid == pid; });
    if (existing != sessions.end()) {
        if (!focusIt) return;
        AgentHost host = AgentHosts::find(int32_t(pid), agent.holderID);
        // When the agent now sits in another host, the tab is rebuilt with only its pid, history
        // and state. Everything else starts from its defaults, so nothing tied to the old host is
        // carried over.
        if (!(host == existing->host)) {
            Session rebuilt;
            rebuilt.pid = pid;
            rebuilt.history = existing->history;
            rebuilt.state = existing->state;
            rebuilt.host = host;
            *existing = std::move(rebuilt);
        }
        existing->name = tabName(agent);
        switchTo(int(existing - sessions.begin()));
        return;
    }
    Session s;
    s.pid = pid;
    s.name = tabName(agent);
    s.host = AgentHosts::find(int32_t(pid), agent.holderID);
    sessions.push_back(std::move(s));
    if (focusIt) switchTo(int(sessions.size()) - 1);
}

// Lane tabs are matched by holder id, not by pid, since the pid may be 0. True means the lane has
// a tab, old or new; false means the connection failed and the tab list is unchanged.
bool LinkTile::linkLane(const std::string& holderID, const std::string& crew, bool focusIt) {
    auto holderRecord = LaneLink::record(holderID);
    const int64_t pid = holderRecord ? recordPid(*holderRecord) : 0;
    for (size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].lane && !sessions[i].remote && sessions[i].lane->id == holderID) {
            if (focusIt) switchTo(int(i));
            return true;
        }
    auto laneLink = LaneLink::make(holderID);
    if (!laneLink->connect()) {
        Log::warn("lane " + holderID + ": no socket to attach");
        return false;
    }
    std::weak_ptr<LinkTile> weak = weak_from_this();
    std::weak_ptr<LaneLink> laneWeak = laneLink;
    // The tab owns the lane and the lane owns this callback, so a strong capture of the lane would
    // keep it alive for good. Only a change in the current tab's lane posts a refresh. cur->lane
    // is tested first because an expired laneWeak locks to null and would equal a tab without a
    // lane.
    laneLink->onChange = [weak, laneWeak] {
        auto t = weak.lock();
        auto* cur = t ? t->currentTab() : nullptr;
        if (cur && cur->lane && cur->lane == laneWeak.lock()) t->postRefresh();
    };
    // This kind stands when the record is missing or its source is absent, empty or not a string.
    std::string kind = "claude";
    if (holderRecord)
        if (auto src = holderRecord->find("source"); src != holderRecord->end() && src->is_string() && !src->get<std::string>().empty())
            kind = src->get<std::string>();
    Session s;
    s.pid = pid;
    // Only this kind gets the suffix: crew "nova" becomes "NOVA·S", while with another source it
    // is just "NOVA".
    s.name = UnicodeText::upper(crew) + (kind == "claude" ? "\u00B7S" : "");
    s.host = AgentHost::holder(holderID);
    s.lane = laneLink;
    s.laneAgent = kind;
    if (holderRecord)
        if (auto cwd = holderRecord->find("cwd"); cwd != holderRecord->end() && cwd->is_string()) s.cwd = cwd->get<std::string>();
    sessions.push_back(std::move(s));
    if (focusIt) switchTo(int(sessions.size()) - 1);
    return true;
}

// Gives a holder's terminal session a tab and always switches to it. A known pid only brings its
// tab forward, without calling onSessionsChanged.
void LinkTile::linkHolder(const std::string& id, int64_t pid, const std::string& crew,
                          const std::optional<std::string>& cwd, std::optional<int64_t> replacing) {
    for (size_t i = 0; i < sessions.size(); ++i)
        if (!sessions[i].remote && !sessions[i].lane && sessions[i].pid == pid && pid > 0) {
            switchTo(int(i));
            return;
        }
    Session s;
    s.pid = pid;
    s.name = UnicodeText::upper(crew);
    s.host = AgentHost::holder(id);
    s.cwd = cwd;
    int index = -1;
    // The new session takes over the old tab's slot, so the order of the tabs stays. Remote tabs
    // are passed over because their pids belong to another Mac. If no tab has the old pid, index
    // stays -1 and the session is appended below.
    if (replacing)
        for (size_t i = 0; i < sessions.size(); ++i)
            if (!sessions[i].remote && sessions[i].pid == *replacing) {
                sessions[i] = std::move(s);
                index = int(i);
                // The tile has one lastSize for all tabs, so the old session's value must not be
                // carried over to the new one.
                lastSize = 0;
                break;
            }
    if (index < 0) {
        sessions.push_back(std::move(s));
        index = int(sessions.size()) - 1;
    }
    switchTo(index);
    if (onSessionsChanged) onSessionsChanged();
}

// Puts a restarted agent in its old terminal tab's place; if that tab is gone, the agent is linked
// and focused like a new one.
void LinkTile::replace(int64_t oldPid, const BridgeAgent& agent) {
    auto it = std::find_if(sessions.begin(), sessions.end(),
                           [&](const Session& s) { return !s.remote && !s.lane && s.pid == oldPid; });
    if (it == sessions.end()) return link(agent, true);
    Session s;
    s.pid = agent.record.pid;
    s.name = tabName(agent);
    s.host = AgentHosts::find(int32_t(agent.record.pid), agent.holderID);
    // The session file may not be there or not be readable; the tab then goes without folder and
    // session id.
    if (auto rec = record(agent.record.pid)) {
        s.cwd = rec->cwd;
        s.sessionId = rec->sessionId;
    }
    *it = std::move(s);
    lastSize = 0;
    switchTo(int(it - sessions.begin()));
    if (onSessionsChanged) onSessionsChanged();
}

// Returns right after unlink, because removing a tab shifts the indices this loop runs on. An
// unknown id does nothing.
void LinkTile::forget(const std::string& laneId) {
    for (size_t i = 0; i < sessions.size(); ++i)
        if (sessions[i].lane && sessions[i].lane->id == laneId) return unlink(int(i));
}

void LinkTile::focus(int64_t pid) {
    for (size_t i = 0; i < sessions.size(); ++i) {
        if (sessions[i].remote || sessions[i].pid != pid) continue;
        if (int(i) == current) return;
        // onSwitch is taken away during the switch, so this focus is not reported through it, and
        // is put back afterwards. The returns above come before the move and leave it in place.
        auto keep = std::move(onSwitch);
        onSwitch = nullptr;
        switchTo(int(i));
        onSwitch = std::move(keep);
        return;
    }
}

// The caller shares ownership, so the lane outlives its tab while the result is held. Null when no
// tab has this id.
std::shared_ptr<LaneLink> LinkTile::lane(const std::string& id) const {
    for (const auto& s : sessions)
        if (s.lane && s.lane->id == id) return s.lane;
    return nullptr;
}

// toggleFilter only flips the state, hence the checks of filterOpen. An empty query clears the
// filter and emits that before the bar closes.
void LinkTile::find(const std::string& query) {
    if (!query.empty()) {
        if (!filterOpen) toggleFilter();
        filterBar->field->setStringValue(query);
        filterBar->emit();
        return;
    }
    filterBar->field->setStringValue("");
    filterBar->emit();
    if (filterOpen) toggleFilter();
}

std::optional<AgentRecord> LinkTile::record(int64_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = readWholeFile(Paths::home() + "/.claude/sessions/" + std::to_string(pid) + ".json", 1u << 20);
    if (!text) return std::nullopt;
    // With exceptions off, malformed JSON gives a discarded value instead of throwing, and the
    // next line turns it into no record.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    return AgentRecord::fromJson(json);
}

// An item's text and its detail are harvested as separate entries under the same date.
void LinkTile::refreshLinks() {
    std::vector<std::pair<std::string, std::optional<Date>>> texts;
    for (const auto& item : stream->items) {
        texts.emplace_back(item.text, item.at);
        if (item.detail) texts.emplace_back(*item.detail, item.at);
    }
    chips->setLinks(LinkFinder::harvest(texts));
}

}  // namespace vorn
