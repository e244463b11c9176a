/*
 * Derives what the tile shows and permits for a tab from a copy of its facts, keeping no state of
 * its own. `readOnly` is the base: `canAnswer`, the host line and the placeholder build on it, so
 * a change there alters all of them. In the functions that choose between cases the order of the
 * tests is the priority. The status history belongs to the caller, newest entry first.
 */
#include "VornCore/agenttile/TabRules.h"

#include "VornCore/text/UnicodeText.h"

namespace vorn::TabRules {

bool readOnly(const TabFacts& tab) {
    if (tab.remote) {
        if (!tab.hasLane) return true;
        if (!tab.laneRemoteHost) return false;
        // A role not granted yet counts as a viewer, so nothing can be sent before the far side
        // has agreed.
        return !tab.laneRole || *tab.laneRole == LobbyRole::viewer;
    }
    if (tab.hasLane && tab.laneRemoteHost) return !tab.laneRole || *tab.laneRole == LobbyRole::viewer;
    return tab.host.kind == AgentHost::Kind::other;
}

bool canAnswer(const TabFacts& tab) {
    if (readOnly(tab)) return false;
    // The comparison relies on the declared order of `LobbyRole`: a role placed at or after
    // `answerer` may answer.
    if (tab.hasLane && tab.laneRemoteHost) return tab.laneRole && *tab.laneRole >= LobbyRole::answerer;
    return true;
}

std::string pillKey(const TabFacts& tab) {
    // Tested before the lane so that a remote tab keeps its key when it gains or loses a lane.
    if (tab.remote) return "remote:" + *tab.remote + ":" + tab.remoteID;
    if (tab.hasLane) return "lane:" + tab.laneId;
    return "pid:" + std::to_string(tab.pid);
}

std::string shown(const std::string& status) {
    if (status == "busy") return "working";
    if (status.empty()) return "idle";
    return status;
}

std::string hostWord(const AgentHost& host) {
    switch (host.kind) {
        case AgentHost::Kind::holder: return "VORN\u00B7TERM";
        case AgentHost::Kind::terminal: return "TERMINAL";
        case AgentHost::Kind::iterm: return "ITERM2";
        case AgentHost::Kind::tmux: return "TMUX";
        case AgentHost::Kind::kitty: return "KITTY";
        case AgentHost::Kind::wezterm: return "WEZTERM";
        // Falls out of the switch to the host's own text, the only name known for this kind.
        case AgentHost::Kind::other: break;
    }
    return UnicodeText::upper(host.text);
}

std::string hostLabel(const AgentHost& host) {
    if (host.kind == AgentHost::Kind::holder) return "VORN\u00B7TERM";
    return hostWord(host);
}

std::string hostLine(const TabFacts& tab, bool drillOpen, const std::optional<std::string>& laneSource) {
    if (drillOpen) return "SUBAGENT \u00B7 ESC \u2192 " + tab.name;
    // Remote comes before lane, so a remote tab with a lane reads DRIVING or READ-ONLY rather than
    // STRUCTURED.
    if (tab.remote) return std::string(canDrive(tab) ? "DRIVING \u00B7 " : "READ-ONLY \u00B7 ") + hostWord(tab.host);
    if (tab.hasLane)
        return "\u2192 STRUCTURED \u00B7 " + (laneSource && !laneSource->empty() ? UnicodeText::upper(*laneSource) : "AGENT");
    if (tab.host.kind == AgentHost::Kind::other) return "READ-ONLY \u00B7 " + UnicodeText::upper(tab.host.text);
    return "\u2192 " + hostWord(tab.host);
}

// An exited tab is reported before a read-only one, and a ghost text is offered only for a tab
// that can be driven.
std::string restPlaceholder(const std::optional<TabFacts>& tab, const std::vector<std::string>& remoteHosts,
                            const std::optional<std::string>& ghost, const std::string& example) {
    if (!tab) {
        if (remoteHosts.empty()) return "";
        std::string hosts;
        for (const auto& h : remoteHosts) hosts += (hosts.empty() ? "" : " / ") + UnicodeText::upper(h);
        return "NO LIVE AGENTS HERE \u00B7 + OPENS " + hosts + " \u00B7 RESUME ALL";
    }
    if (tab->state == "exited") return tab->name + " EXITED \u00B7 RIGHT-CLICK ITS TAB TO RESTART";
    if (readOnly(*tab)) return tab->name + " IS READ-ONLY HERE";
    if (ghost) return "\u21B9 " + *ghost + "   \u00B7   TAB TAKES IT";
    return tab->name + " \u00B7 " + example;
}

MeterRun meterRun(const std::vector<std::string>& history, const std::string& state) {
    MeterRun out;
    for (const auto& h : history) {
        if (h != state) break;
        ++out.run;
    }
    // Expects `pushHistory` to have run with this state already, so that entry 1 is the previous
    // status. For idle, working, working the run is 1 and the turn has finished; for idle, idle,
    // working the run is 2 and it has not.
    out.finished = history.size() > 1 && history[1] == "working" && state == "idle";
    return out;
}

void pushHistory(std::vector<std::string>& history, const std::string& state) {
    history.insert(history.begin(), state);
    // The newest entry is at the front, so the cut drops the oldest.
    if (history.size() > kHistoryLimit) history.resize(kHistoryLimit);
}

std::string updateLabel(const std::optional<std::string>& version, const std::optional<std::string>& installed) {
    return version.value_or("?") + " \u2192 " + installed.value_or("?");
}

}  // namespace vorn::TabRules
