// The board on the desk: opening and closing it with its user default and window, the refresh that
// feeds it the live agents and keeps the selection on the same agent, and moving agents in when none
// can be driven from here.
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Alert.h"
#include "Vorn/agentdesk/BridgeReopen.h"
#include "Vorn/agents/LinkDesk.h"
#include "Vorn/bridge/BridgeTile.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "tests/Vorn/agentdesk/SleepingProcess.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

struct BoardOnTheDesk : test::AgentDeskHome {
    std::vector<std::unique_ptr<test::SleepingProcess>> sleepers;
    std::shared_ptr<LinkDesk> desk = std::make_shared<LinkDesk>(wm);

    BoardOnTheDesk() { wm->agentDesk = desk; }
    ~BoardOnTheDesk() override {
        if (desk->bridgeOpen()) desk->toggleBridge();
    }
    pid_t agent(const std::string& cwd, const std::string& status, int64_t startedSeconds) {
        sleepers.push_back(std::make_unique<test::SleepingProcess>());
        const pid_t pid = sleepers.back()->pid;
        fs::create_directories(home / ".claude/sessions");
        std::ofstream(home / (".claude/sessions/" + std::to_string(pid) + ".json"))
            << json{{"pid", pid}, {"sessionId", "sess-" + std::to_string(pid)}, {"cwd", cwd}, {"status", status},
                    {"startedAt", startedSeconds * 1000}}
                   .dump();
        return pid;
    }
};

TEST_F(BoardOnTheDesk, BridgeToggleOpensAndClosesWithItsDefault) {
    const pid_t api = agent("/work/api", "idle", 1'765'790'000);
    desk->toggleBridge();
    ASSERT_TRUE(desk->bridgeOpen());
    EXPECT_TRUE(UserDefaults::standard().boolFor("bridge.open", false));
    ASSERT_TRUE(wm->bridgeWindow);
    EXPECT_EQ(*wm->bridgeWindow, desk->bridge->window->windowNumber());
    ASSERT_EQ(desk->bridge->view->agents().size(), 1u);
    EXPECT_EQ(desk->bridge->view->agents()[0].record.pid, api);
    EXPECT_EQ(desk->bridgeViews(), (std::pair<std::string, std::string>{"STATUS", "AGENT"}));
    desk->showBridgeView(std::string("DATA"), std::nullopt);
    EXPECT_EQ(UserDefaults::standard().string("bridge.leftView"), "DATA");

    desk->toggleBridge();
    EXPECT_FALSE(desk->bridgeOpen());
    EXPECT_FALSE(UserDefaults::standard().boolFor("bridge.open", true));
    EXPECT_FALSE(wm->bridgeWindow);
}

// At start the board comes back when it was open, on the workspace it was left on (its first
// refresh records where it opens, so the saved workspace is read before).
TEST_F(BoardOnTheDesk, ReopenedAtStartOnTheWorkspaceItWasLeftOn) {
    reopenBridge(*wm);
    EXPECT_FALSE(desk->bridgeOpen()) << "closed when last left";
    UserDefaults::standard().setBool("bridge.open", true);
    UserDefaults::standard().setInteger("bridge.workspace", 2);
    reopenBridge(*wm);
    ASSERT_TRUE(desk->bridgeOpen());
    ASSERT_TRUE(wm->bridgeWindow);
    ASSERT_TRUE(wm->windows.count(*wm->bridgeWindow));
    EXPECT_EQ(wm->windows.at(*wm->bridgeWindow).workspace, 2);
}

TEST_F(BoardOnTheDesk, LinkOpeningRefreshKeepsTheSelectionOnItsAgent) {
    agent("/work/old", "idle", 1'765'780'000);
    const pid_t web = agent("/work/web", "idle", 1'765'790'000);
    desk->toggleBridge();
    BridgeView& view = *desk->bridge->view;
    ASSERT_EQ(view.agents().size(), 2u);
    view.select(0);
    ASSERT_EQ(view.selectedAgent()->record.pid, web);  // the later start first
    // The web agent turns busy: still first. A newer idle agent arrives and sorts before the older.
    const pid_t newer = agent("/work/new", "busy", 1'765'795'000);
    desk->refreshBridge();
    ASSERT_EQ(view.agents().size(), 3u);
    EXPECT_EQ(view.agents()[0].record.pid, newer);
    EXPECT_EQ(view.selectedAgent()->record.pid, web);  // kept on the same agent after the re-sort
    EXPECT_TRUE(view.feed.empty());
}

TEST_F(BoardOnTheDesk, MoveToVornWithNothingMovableSaysWhy) {
    agent("/work/api", "busy", 1'765'790'000);
    desk->moveToVorn(desk->bridgeAgents(), true);
    EXPECT_TRUE(until([&] { return logged("move: NOTHING TO MOVE \u00B7 API: "); })) << logText();
    EXPECT_EQ(AlertResponder::shown().size(), 0u);  // no question when nothing can move
    EXPECT_FALSE(desk->linkOpen());
}

}  // namespace
}  // namespace vorn
