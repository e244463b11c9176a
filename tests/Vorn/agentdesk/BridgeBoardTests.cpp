// The board on the desk: opening and closing it with its user default and window, the refresh that
// feeds it the live agents and keeps the selection on the same agent, and moving agents in when none
// can be driven from here.
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/ui/Alert.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agentdesk/BridgeBoard.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/bridge/BridgeTile.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "tests/Vorn/agentdesk/SleepingProcess.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/agents/LiveAgents.h"
#include "Vorn/shell/DeskAssembly.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Runs the real LinkDesk on a test desk, with session files in a temporary home and sleeping
// processes as the live agents. A test writes its agents first, then toggles the board, restores
// the tabs or asks for a move, and checks the outcome in the views, the window manager, the user
// defaults and the log. Opening the board also installs hooks on the desk's sessions, and these
// must go when the board closes or its desk is destroyed. Time passes only when a test advances
// the loop, so timed refreshes are stepped through explicitly.
struct BoardOnTheDesk : test::AgentDeskHome {
    std::vector<std::unique_ptr<test::SleepingProcess>> sleepers;
    // The desk gets only a weak reference to the agents' side, while the holders keep a strong one
    // to the desk, so the two do not keep each other alive through this pair.
    std::shared_ptr<LinkDesk> desk = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());

    BoardOnTheDesk() { deskAgents(*wm).holders->agentDesk = desk; }
    ~BoardOnTheDesk() override {
        // Toggling a closed board would open it, hence the check. This body runs before the base
        // class is torn down, so the manager still exists while the board closes.
        if (desk->bridgeOpen()) desk->toggleBridge();
    }
    pid_t agent(const std::string& cwd, const std::string& status, int64_t startedSeconds) {
        // The fixture keeps the process until the test ends; a session file whose pid is dead
        // would not give a live agent.
        sleepers.push_back(std::make_unique<test::SleepingProcess>());
        const pid_t pid = sleepers.back()->pid;
        fs::create_directories(home / ".claude/sessions");
        // The stream is a temporary, so the file is closed and complete before the pid is
        // returned. Session files count in milliseconds: a start of 1'765'790'000 seconds is
        // written as 1'765'790'000'000.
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
    // The fallback is the opposite of the expected value, here and after closing, so a key that
    // was never written fails the check.
    EXPECT_TRUE(UserDefaults::standard().boolFor("bridge.open", false));
    ASSERT_TRUE(wm->bridgeWindow);
    EXPECT_EQ(*wm->bridgeWindow, desk->board->bridge->window->windowNumber());
    ASSERT_EQ(desk->board->bridge->view->agents().size(), 1u);
    EXPECT_EQ(desk->board->bridge->view->agents()[0].record.pid, api);
    EXPECT_EQ(desk->bridgeViews(), (std::pair<std::string, std::string>{"STATUS", "AGENT"}));
    desk->showBridgeView(std::string("DATA"), std::nullopt);
    EXPECT_EQ(UserDefaults::standard().string("bridge.leftView"), "DATA");

    desk->toggleBridge();
    EXPECT_FALSE(desk->bridgeOpen());
    EXPECT_FALSE(UserDefaults::standard().boolFor("bridge.open", true));
    EXPECT_FALSE(wm->bridgeWindow);
}

TEST_F(BoardOnTheDesk, BridgeToggleAtStartReturnsTheBoardToItsWorkspace) {
    struct Case {
        const char* name;
        std::optional<int64_t> saved;
        int expected;
    };
    const Case cases[] = {{"left on workspace 3", 2, 2}, {"no workspace saved", std::nullopt, 0}};
    for (const auto& c : cases) {
        // Each case needs a manager of its own that has not started yet, because reopening happens
        // during start(). The board desk and the defaults have to be in place before that call.
        auto manager = DeskAssembly::make(loop);
        auto board = std::make_shared<LinkDesk>(deskAgents(*manager).weak_from_this());
        deskAgents(*manager).holders->agentDesk = board;
        UserDefaults::standard().setBool("bridge.open", true);
        // Workspaces count from 0, so 2 is the third one. The key must be removed explicitly for
        // the second case, since the first leaves its 2 behind in the shared defaults.
        if (c.saved) UserDefaults::standard().setInteger("bridge.workspace", *c.saved);
        else UserDefaults::standard().remove("bridge.workspace");
        manager->start();
        advance(*manager, 0.5);
        ASSERT_TRUE(board->bridgeOpen()) << c.name;
        ASSERT_TRUE(manager->bridgeWindow) << c.name;
        auto managed = manager->windows.find(*manager->bridgeWindow);
        ASSERT_NE(managed, manager->windows.end()) << c.name;
        EXPECT_EQ(managed->second.workspace, c.expected) << c.name;
        // The next refresh writes back where the board is.
        advance(*manager, 2.5);
        EXPECT_EQ(UserDefaults::standard().integer("bridge.workspace"), c.expected) << c.name;
        // The fixture's destructor closes only its own desk, so this board is closed here, while
        // its manager is alive. That also records it as closed, which is why every case sets
        // bridge.open again.
        board->toggleBridge();
    }
}

// The agent tile reopened at start goes back to its workspace, though each tab it opens saves the
// tabs (and the workspace it is on) again.
TEST_F(BoardOnTheDesk, AgentTabsAtStartReturnToTheirWorkspace) {
    const pid_t api = agent("/work/api", "idle", 1'765'790'000);
    auto& defaults = UserDefaults::standard();
    defaults.setBool("multi.open", true);
    defaults.setJson("multi.pids", nlohmann::json::array({api}));
    defaults.setString("multi.current", "pid:" + std::to_string(api));
    defaults.setInteger("multi.workspace", 2);
    deskAgents(*wm).holders->restoreMulti();
    ASSERT_TRUE(desk->linkOpen());
    const auto window = desk->linkWindow();
    ASSERT_TRUE(window && wm->windows.count(*window));
    EXPECT_EQ(wm->windows.at(*window).workspace, 2);
    // The window can be in the right place while the key holds the workspace the tile first opened
    // on; the next start would then go wrong, so both are checked.
    EXPECT_EQ(defaults.integer("multi.workspace"), 2);
}

TEST_F(BoardOnTheDesk, BridgeToggleGivesTheLedgerTheTitleOfTheBoardRow) {
    const pid_t api = agent("/work/api", "idle", 1'765'790'000);
    // The session id must match the one agent() writes, as the path is built from it. The
    // transcript is written before the board opens so that the board's first listing already finds
    // the title.
    const std::string path = *AgentRecord::transcriptPath(home.path(), "/work/api", "sess-" + std::to_string(api));
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << R"({"type":"ai-title","aiTitle":"fix the login","sessionId":"x"})" "\n";
    EXPECT_FALSE(deskAgents(*wm).sessions->boardTitle);  // no board, no titles
    desk->toggleBridge();
    ASSERT_TRUE(deskAgents(*wm).sessions->boardTitle);
    ASSERT_EQ(desk->board->bridge->view->agents().size(), 1u);
    EXPECT_EQ(deskAgents(*wm).sessions->boardTitle(api), std::optional<std::string>("fix the login"));
    // A pid without a row on the board gives no title, not an empty one.
    EXPECT_EQ(deskAgents(*wm).sessions->boardTitle(api + 100000), std::nullopt);
    desk->toggleBridge();
    EXPECT_FALSE(deskAgents(*wm).sessions->boardTitle);
}

TEST_F(BoardOnTheDesk, BridgeToggleDeskDroppedWithItsBoardOpenTakesItsHooksAlong) {
    agent("/work/api", "idle", 1'765'790'000);
    auto other = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());
    // This second desk is not handed to the holders, so the pointer here is its owner and reset()
    // below really destroys it, with the board still open and no toggle to clean up first.
    other->toggleBridge();
    ASSERT_TRUE(other->bridgeOpen());
    ASSERT_TRUE(deskAgents(*wm).sessions->boardTitle && deskAgents(*wm).sessions->recoveryChanged);
    other.reset();
    EXPECT_FALSE(deskAgents(*wm).sessions->boardTitle);
    EXPECT_FALSE(deskAgents(*wm).sessions->recoveryChanged);
    loop.advance(4.5);  // the board's 2 s refresh no longer runs for the gone desk
}

TEST_F(BoardOnTheDesk, LinkOpeningRefreshKeepsTheSelectionOnItsAgent) {
    agent("/work/old", "idle", 1'765'780'000);
    const pid_t web = agent("/work/web", "idle", 1'765'790'000);
    desk->toggleBridge();
    BridgeView& view = *desk->board->bridge->view;
    ASSERT_EQ(view.agents().size(), 2u);
    view.select(0);
    ASSERT_EQ(view.selectedAgent()->record.pid, web);  // the later start first
    // The web agent turns busy: still first. A newer idle agent arrives and sorts before the older.
    const pid_t newer = agent("/work/new", "busy", 1'765'795'000);
    // Called directly instead of waiting for the timer. The new agent takes row 0 and web moves
    // down to row 1, so a selection remembered by index would now point at the wrong agent.
    desk->board->refresh();
    ASSERT_EQ(view.agents().size(), 3u);
    EXPECT_EQ(view.agents()[0].record.pid, newer);
    EXPECT_EQ(view.selectedAgent()->record.pid, web);  // kept on the same agent after the re-sort
    EXPECT_TRUE(view.feed.empty());
}

TEST_F(BoardOnTheDesk, BlockedScanWatchBringsATabbedAgentToItsTab) {
    agent("/work/web", "idle", 1'765'780'000);
    const pid_t api = agent("/work/api", "waiting", 1'765'790'000);
    const auto agents = desk->bridgeAgents();
    ASSERT_EQ(agents.size(), 2u);
    for (const auto& a : agents) desk->openLink(a, false);
    ASSERT_TRUE(desk->link);
    // The row is picked by pid, so the test does not depend on the order in which the agents are
    // listed.
    const BridgeAgent& row = agents[0].record.pid == api ? agents[0] : agents[1];
    deskAgents(*wm).live->watchAgent(row);
    EXPECT_TRUE(logged("watch: API \u2192 its DERODADODE tab")) << logText();
    // The cast also covers a negative index: it would become a huge number and fail here, before
    // the lookup below.
    ASSERT_LT(size_t(desk->link->current), desk->link->sessions.size());
    EXPECT_EQ(desk->link->sessions[size_t(desk->link->current)].pid, api);
}

TEST_F(BoardOnTheDesk, MoveToVornWithNothingMovableSaysWhy) {
    agent("/work/api", "busy", 1'765'790'000);
    desk->moveToVorn(desk->bridgeAgents(), true);
    // The match stops after the agent's name, so some reason must follow but its wording is left
    // free.
    EXPECT_TRUE(until([&] { return logged("move: NOTHING TO MOVE \u00B7 API: "); })) << logText();
    EXPECT_EQ(AlertResponder::shown().size(), 0u);  // no question when nothing can move
    EXPECT_FALSE(desk->linkOpen());
}

}  // namespace
}  // namespace vorn
