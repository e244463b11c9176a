/*
 * An in-memory AgentDesk whose answers come from public fields and whose actions append text to
 * calls, so a test sets the state first, drives the code and then compares strings. openLink,
 * toggleLink, setFiles and toggleBridge also change the field that the matching query reads, so
 * later queries see their effect. Plain reads such as linkOpen and bridgeAgents leave no line in
 * calls, and neither do reviewCLI and showBridgeView.
 */
#pragma once
// An agent side for tests: a board set by the test, an agent tile that opens when an agent is linked
// (unless told to refuse), blockers, hosts and recovery lists from the test, and every call written
// down in order as one line of text.
#include <map>
#include <string>
#include <vector>

#include "Vorn/agents/AgentDesk.h"

namespace vorn::test {

// Only the process id and folder must be given. hostOf and moveBlocker look agents up by this pid,
// so agents that need different hosts or blockers need different pids.
inline BridgeAgent boardAgent(int64_t pid, std::string cwd, std::string name = "", std::string status = "idle") {
    BridgeAgent a;
    a.record.pid = pid;
    a.record.cwd = std::move(cwd);
    a.record.status = std::move(status);
    a.name = std::move(name);
    return a;
}

struct ScriptedAgentDesk : AgentDesk {
    std::vector<BridgeAgent> board;
    std::map<int64_t, std::string> blockers;
    std::map<int64_t, AgentHost> hosts;
    Recovery lost;
    bool open = false;
    // Stops openLink and toggleLink from opening the link; their calls are still recorded.
    bool refuseOpen = false;
    bool files = false;
    bool bridge = false;
    std::string left = "STATUS", right = "AGENT";
    std::vector<std::string> tabs;
    // One answer shared by drillOp, endTab, restartTab and laneOp; change it between calls when
    // they should differ.
    TabAnswer tabAnswer{true, "ok"};
    SavedTabs saved;
    std::optional<uint32_t> window;
    // Words are joined by single spaces, flags appear only when set, and an absent optional is
    // written as "-": linkHolder with id "ab", pid 7, crew "c" and no folder gives "linkHolder ab
    // 7 c -". Expected strings depend on this exact format.
    std::vector<std::string> calls;

    std::vector<BridgeAgent> bridgeAgents() override { return board; }
    AgentHost hostOf(const BridgeAgent& a) override {
        auto it = hosts.find(a.record.pid);
        // An agent without an entry in hosts counts as running in a terminal, so a plain board
        // needs no host setup.
        return it == hosts.end() ? AgentHost::terminal("/dev/pts/1") : it->second;
    }
    std::optional<std::string> moveBlocker(const BridgeAgent& a) override {
        auto it = blockers.find(a.record.pid);
        // No entry means nothing blocks the move. An empty string in the map is still returned as
        // a value, which is not the same as nullopt.
        if (it == blockers.end()) return std::nullopt;
        return it->second;
    }
    void moveToVorn(const std::vector<BridgeAgent>& agents, bool ask) override {
        std::string who;
        // Each label brings its own leading space: labels A and B with ask give "moveToVorn A B
        // ask", and an empty list gives just "moveToVorn". Neither board nor hosts changes.
        for (const auto& a : agents) who += " " + a.label();
        calls.push_back("moveToVorn" + who + (ask ? " ask" : ""));
    }
    nlohmann::json linksFor(const std::optional<std::string>& agent) override {
        calls.push_back("linksFor " + agent.value_or("-"));
        return nlohmann::json::array();
    }
    std::pair<std::string, nlohmann::json> slashCommands(const BridgeAgent&) override {
        return {"current", nlohmann::json::array()};
    }
    bool linkOpen() override { return open; }
    std::vector<std::string> linkTabs() override { return tabs; }
    bool filesOpen() override { return files; }
    void openLink(const BridgeAgent& a, bool focus) override {
        // Written before the refusal is looked at, so a test can tell a refused attempt from no
        // attempt.
        calls.push_back("openLink " + a.label() + (focus ? " focus" : ""));
        if (!refuseOpen) open = true;
    }
    void toggleLink(const std::optional<BridgeAgent>&) override {
        calls.push_back("toggleLink");
        // An open link closes whatever refuseOpen says; a closed one opens only when refuseOpen is
        // false.
        open = !open && !refuseOpen;
    }
    void setFiles(bool o) override {
        calls.push_back(std::string("setFiles ") + (o ? "open" : "close"));
        files = o;
    }
    void answer(int option) override { calls.push_back("answer " + std::to_string(option)); }
    TabAnswer drillOp(const std::string& tab, const std::string& id) override {
        calls.push_back("drill " + tab + " " + id);
        return tabAnswer;
    }
    TabAnswer endTab(const std::string& tab) override {
        calls.push_back("end " + tab);
        return tabAnswer;
    }
    TabAnswer restartTab(const std::string& tab, bool fresh) override {
        calls.push_back("restart " + tab + (fresh ? " fresh" : ""));
        return tabAnswer;
    }
    TabAnswer laneOp(const std::string& tab, const std::string& op, const std::string& value) override {
        // The brackets keep an empty value visible, as in "lane t op []".
        calls.push_back("lane " + tab + " " + op + " [" + value + "]");
        return tabAnswer;
    }
    void find(const std::string& text) override { calls.push_back("find " + text); }
    void linkHolder(const std::string& id, int64_t pid, const std::string& crew,
                    const std::optional<std::string>& cwd) override {
        calls.push_back("linkHolder " + id + " " + std::to_string(pid) + " " + crew + " " + cwd.value_or("-"));
    }
    void linkLane(const std::string& id, const std::string& crew, bool focus) override {
        calls.push_back("linkLane " + id + " " + crew + (focus ? " focus" : ""));
    }
    CommandResult reviewCLI(const std::string& sub) override { return CommandResult::success("review " + sub); }
    SavedTabs savedTabs() override { return saved; }
    void sendHail(const std::string& text) override { calls.push_back("hail " + text); }
    void setMode(const std::string& v) override { calls.push_back("mode " + v); }
    void setModel(const std::string& v) override { calls.push_back("model " + v); }
    void setEffort(const std::string& v) override { calls.push_back("effort " + v); }
    std::optional<uint32_t> linkWindow() override { return window; }
    bool bridgeOpen() override { return bridge; }
    void toggleBridge() override {
        calls.push_back("toggleBridge");
        bridge = !bridge;
    }
    std::pair<std::string, std::string> bridgeViews() override { return {left, right}; }
    void showBridgeView(const std::optional<std::string>& l, const std::optional<std::string>& r) override {
        // A side that is not given keeps its present view, so one side can be changed alone.
        if (l) left = *l;
        if (r) right = *r;
    }
    std::optional<std::pair<std::string, std::string>> newSession(NewSession kind, const std::string& cwd) override {
        calls.push_back("newSession " + std::string(rawValue(kind)) + " " + cwd);
        // The same pair comes back for every call, so two sessions started in one test share an
        // id.
        return std::make_pair(std::string("terminal"), std::string("0000beef"));
    }
    void newStructured(const std::string& cwd) override { calls.push_back("newStructured " + cwd); }
    Recovery recovery() override { return lost; }
    void resumeAllRecovered(const std::vector<std::string>& ids) override {
        std::string all;
        for (const auto& i : ids) all += " " + i;
        calls.push_back("resumeAll" + all);
    }
    void resumeRecovered(const std::string& id, bool fresh, const std::string& from) override {
        // The flag stands before the source here, not at the end: "resume s-1 fresh x" against
        // "resume s-1 x".
        calls.push_back("resume " + id + (fresh ? " fresh " : " ") + from);
    }
    void ledgerEnded(int64_t pid) override { calls.push_back("ledgerEnded " + std::to_string(pid)); }
};

}  // namespace vorn::test
