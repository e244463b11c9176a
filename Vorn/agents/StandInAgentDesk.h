/*
 * Fills in the agent desk interface so that callers need no special case when there are no agents.
 * Queries answer at once with empty lists, false or no value, commands on tabs and lanes return a
 * refusal with its reason, and setters for the tile do nothing. The desk keeps no state besides a
 * weak pointer to the window manager, which the working operations lock for each call.
 */
#pragma once
// The agent side while the agent tile and the board are not in the program: a
// desk without agents. The board is empty, the agent tile refuses to open ("NO LIVE AGENTS HERE"),
// and the bridge board is not built yet. Sessions, the ledger and the recovery list are the window
// manager's real operations.
#include <memory>

#include "Vorn/agents/AgentDesk.h"

namespace vorn {

// A declaration is enough for the weak pointer; the full type is needed only where it is locked
// and used.
class WindowManager;

class StandInAgentDesk final : public AgentDesk {
public:
    // Takes no share in the manager's lifetime; if the manager held this desk, a shared pointer
    // here would tie the two into a cycle that is never freed.
    explicit StandInAgentDesk(std::weak_ptr<WindowManager> wm) : wm_(std::move(wm)) {}

    std::vector<BridgeAgent> bridgeAgents() override { return {}; }
    AgentHost hostOf(const BridgeAgent& agent) override;
    std::optional<std::string> moveBlocker(const BridgeAgent&) override { return std::nullopt; }
    void moveToVorn(const std::vector<BridgeAgent>&, bool) override {}
    // An explicit empty array, since a default json value would be null and not a list.
    nlohmann::json linksFor(const std::optional<std::string>&) override { return nlohmann::json::array(); }
    std::pair<std::string, nlohmann::json> slashCommands(const BridgeAgent&) override {
        return {"current", nlohmann::json::array()};
    }

    bool linkOpen() override { return false; }
    std::vector<std::string> linkTabs() override { return {}; }
    bool filesOpen() override { return false; }
    void openLink(const BridgeAgent& agent, bool focus) override;
    void toggleLink(const std::optional<BridgeAgent>& focus) override;
    void setFiles(bool) override {}
    void answer(int) override {}
    // These commands have a result to give, so they refuse with a reason, unlike the void ones
    // such as find(), which drop their input silently.
    TabAnswer drillOp(const std::string&, const std::string&) override { return {false, "DERODADODE is not open"}; }
    TabAnswer endTab(const std::string&) override { return {false, "DERODADODE is not open"}; }
    TabAnswer restartTab(const std::string&, bool) override { return {false, "DERODADODE is not open"}; }
    TabAnswer laneOp(const std::string&, const std::string&, const std::string&) override {
        return {false, "DERODADODE is not open"};
    }
    void find(const std::string&) override {}
    void linkHolder(const std::string&, int64_t, const std::string&, const std::optional<std::string>&) override {}
    void linkLane(const std::string&, const std::string&, bool) override {}
    CommandResult reviewCLI(const std::string&) override;
    SavedTabs savedTabs() override { return {}; }
    void sendHail(const std::string&) override {}
    void setMode(const std::string&) override {}
    void setModel(const std::string&) override {}
    void setEffort(const std::string&) override {}
    // Agrees with linkOpen() being false; a caller has to test the value before using it.
    std::optional<uint32_t> linkWindow() override { return std::nullopt; }

    bool bridgeOpen() override { return false; }
    void toggleBridge() override;
    // A fixed pair: showBridgeView() ignores its arguments, so a view set there is not read back
    // here.
    std::pair<std::string, std::string> bridgeViews() override { return {"STATUS", "AGENT"}; }
    void showBridgeView(const std::optional<std::string>&, const std::optional<std::string>&) override {}

    std::optional<std::pair<std::string, std::string>> newSession(NewSession kind, const std::string& cwd) override;
    void newStructured(const std::string& cwd) override;
    Recovery recovery() override;
    void resumeAllRecovered(const std::vector<std::string>& ids) override;
    void resumeRecovered(const std::string& id, bool fresh, const std::string& from) override;
    void ledgerEnded(int64_t pid) override;

private:
    void flash(const std::string& text);
    // May expire before this desk does, so each use goes through lock() and a null check.
    std::weak_ptr<WindowManager> wm_;
};

}  // namespace vorn
