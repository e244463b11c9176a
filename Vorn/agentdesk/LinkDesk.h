#pragma once
// The agent side of the desk with the agent tile in it: the operations on the DERODADODE tile
// (ensureLink, toggleLink, openLink, closeLink) and the tile's callbacks into the agent side
// (hailing, typing into, reading, ending holders; saving the tabs), the BRIDGE board, and the
// session operations (LinkDeskSessions.cpp). The BRIDGE board is a component it owns
// (Vorn/agentdesk/BridgeBoard.h). Main thread only.
#include <memory>

#include "Vorn/agents/AgentDesk.h"

namespace vorn {

class BridgeBoard;
class DeskAgents;
class LinkTile;

class LinkDesk final : public AgentDesk {
public:
    explicit LinkDesk(std::weak_ptr<DeskAgents> side);
    ~LinkDesk() override;

    // The open tile, none while closed.
    std::shared_ptr<LinkTile> link;
    // Creates the tile (with its callbacks) and puts its window on the desk when there is none.
    LinkTile& ensureLink();
    void closeLink() override;
    std::vector<int64_t> tabProcesses(const std::optional<std::string>& laneTab) override;
    // Types text into a holder session: a lane gets it said ("/exit" becomes the kill op), a terminal
    // session typed with Return after it. False when nothing could take it.
    bool hailHolder(const std::string& id, const std::string& text);

    std::vector<BridgeAgent> bridgeAgents() override;
    AgentHost hostOf(const BridgeAgent& agent) override;
    std::optional<std::string> moveBlocker(const BridgeAgent& agent) override;
    // Moves the agents without a blocker in from their terminal tabs (Vorn/agentdesk/MoveToVorn.cpp).
    void moveToVorn(const std::vector<BridgeAgent>& agents, bool ask) override;
    nlohmann::json linksFor(const std::optional<std::string>& agent) override;
    std::pair<std::string, nlohmann::json> slashCommands(const BridgeAgent&) override {
        return {"current", nlohmann::json::array()};
    }

    bool linkOpen() override { return link != nullptr; }
    std::vector<std::string> linkTabs() override;
    bool filesOpen() override;
    void openLink(const BridgeAgent& agent, bool focus) override;
    void toggleLink(const std::optional<BridgeAgent>& focus) override;
    void setFiles(bool open) override;
    void answer(int option) override;
    TabAnswer drillOp(const std::string& tab, const std::string& id) override;
    TabAnswer endTab(const std::string& tab) override;
    TabAnswer restartTab(const std::string& tab, bool fresh) override;
    TabAnswer laneOp(const std::string& tab, const std::string& op, const std::string& value) override;
    void find(const std::string& text) override;
    void linkHolder(const std::string& id, int64_t pid, const std::string& crew,
                    const std::optional<std::string>& cwd) override;
    void linkLane(const std::string& holderID, const std::string& crew, bool focus) override;
    CommandResult reviewCLI(const std::string& sub) override;
    SavedTabs savedTabs() override;
    void sendHail(const std::string& text) override;
    void setMode(const std::string& mode) override;
    void setModel(const std::string& alias) override;
    void setEffort(const std::string& effort) override;
    std::optional<uint32_t> linkWindow() override;

    // ---- The BRIDGE board, and ending agents from it (Vorn/agentdesk/EndAgent.cpp).
    const std::unique_ptr<BridgeBoard> board;
    bool bridgeOpen() override;
    void toggleBridge() override;
    std::pair<std::string, std::string> bridgeViews() override;
    void showBridgeView(const std::optional<std::string>& left, const std::optional<std::string>& right) override;
    void endAgent(const BridgeAgent& agent, bool ask);
    void stopTasksIfAsked(const AgentHost& host);

    std::optional<std::pair<std::string, std::string>> newSession(NewSession kind, const std::string& cwd) override;
    void newStructured(const std::string& cwd) override;
    Recovery recovery() override;
    void resumeAllRecovered(const std::vector<std::string>& ids) override;
    void resumeRecovered(const std::string& id, bool fresh, const std::string& from) override;
    void ledgerEnded(int64_t pid) override;

private:
    void wire(LinkTile& tile);
    std::weak_ptr<DeskAgents> side_;
};

}  // namespace vorn
