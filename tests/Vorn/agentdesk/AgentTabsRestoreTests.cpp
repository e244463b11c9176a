// The agent tile's tabs across a restart: what is saved when the tabs change, and the reopening at
// start with the agents and lanes still alive.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/agentdesk/AgentTabsRestore.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "tests/Vorn/agents/ScriptedAgentDesk.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// Drives the saving and reopening of the agent tile's tabs against a scripted desk, so results are
// read from recorded calls instead of a real tile. The tests fill the scripted board, the multi.*
// defaults and, where lanes matter, the sessions folder, then call restore() or save() on the tabs
// kept by the desk's holders. Restoring turns the defaults into openLink and linkLane calls;
// saving goes the other way, from the scripted desk's open and saved fields to the defaults. The
// constructor installs the scripted desk first, because both paths go through it.
struct AgentTabs : ManagerDesk {
    std::shared_ptr<ScriptedAgentDesk> agents = std::make_shared<ScriptedAgentDesk>();
    LogCapture log;
    UserDefaults& defaults = UserDefaults::standard();

    AgentTabs() : ManagerDesk(MadeAtOnce{}) {
        deskAgents(*wm).holders->agentDesk = agents;
    }
    // A structured lane whose holder lives: its record and a socket in the sessions folder.
    void liveLane(const std::string& id, const std::string& crew, int64_t agentPid, bool exited = false) {
        const std::string folder = LaneLink::sessionsFolder();
        Paths::makeDirectories(folder, 0700);
        json record{{"lane", "agent"}, {"crew", crew}, {"agent_pid", agentPid}};
        // An exited lane still gets its socket file below, so a socket alone is not enough for a
        // lane to be restored.
        if (exited) record["agent_state"] = "EXITED";
        ASSERT_TRUE(writeFileAtomically(folder + "/" + id + ".json", record.dump()));
        ASSERT_TRUE(writeFileAtomically(folder + "/" + id + ".sock", ""));
    }
};

TEST_F(AgentTabs, RestoresLiveAgentsAndLanesWithTheLaneInFront) {
    liveLane("abcd0009", "WEB", 900);
    liveLane("abcd0010", "OLD", 901, true);
    agents->board = {boardAgent(502, "/w/api"), boardAgent(900, "/w/web")};
    agents->window = 77;
    defaults.setBool("multi.open", true);
    defaults.setJson("multi.pids", json{501, 502});
    defaults.setJson("multi.lanes", json{"abcd0009", "abcd0010"});
    defaults.setString("multi.current", "lane:abcd0009");
    defaults.setInteger("multi.workspace", 2);
    deskAgents(*wm).holders->tabs->restore();
    // Saved pid 501 is not on the board and drops out, as does lane abcd0010, which has exited.
    // API is asked for twice yet counts as one terminal tab in the log, and only the last call
    // takes the focus, for the lane named in multi.current.
    EXPECT_EQ(agents->calls, (std::vector<std::string>{"openLink API", "linkLane abcd0009 WEB", "openLink API",
                                                        "linkLane abcd0009 WEB focus"}));
    EXPECT_EQ(log.count("link: DERODADODE restored \u2014 1 terminal tab(s), 1 structured"), 1u);
}

TEST_F(AgentTabs, NothingWhenClosedOpenOrWithoutAgents) {
    agents->board = {boardAgent(502, "/w/api")};
    deskAgents(*wm).holders->tabs->restore();
    EXPECT_TRUE(agents->calls.empty()) << "multi.open missing";
    defaults.setBool("multi.open", true);
    agents->open = true;
    deskAgents(*wm).holders->tabs->restore();
    EXPECT_TRUE(agents->calls.empty()) << "the tile is open already";
    agents->open = false;
    // The default multi.open is still true from the step before and the tile is closed again, so
    // the empty board is what stops this restore: a saved lane with its files in place does not
    // reopen the tile by itself.
    agents->board.clear();
    liveLane("abcd0009", "WEB", 900);
    defaults.setJson("multi.lanes", json::array({"abcd0009"}));
    deskAgents(*wm).holders->tabs->restore();
    EXPECT_TRUE(agents->calls.empty()) << "no live agent at all";
    EXPECT_EQ(defaults.json("multi.lanes"), json::array({"abcd0009"})) << "the keys stay";
}

TEST_F(AgentTabs, WrongTypesCountAsMissingAndTheFirstAgentGoesInFront) {
    agents->board = {boardAgent(600, "/w/docs"), boardAgent(502, "/w/api")};
    defaults.setBool("multi.open", true);
    // One wrong element voids the whole list: 502 is live on the board, yet the string beside it
    // leaves no terminal tab to restore.
    defaults.setJson("multi.pids", json{502, "x"});
    defaults.setJson("multi.lanes", json{"a", 3});
    // No agent on the board has pid 501, so the first row, DOCS, gets the focus.
    defaults.setString("multi.current", "pid:501");
    deskAgents(*wm).holders->tabs->restore();
    EXPECT_EQ(agents->calls, (std::vector<std::string>{"openLink DOCS", "openLink DOCS focus"}));
    EXPECT_EQ(log.count("restored \u2014 0 terminal tab(s), 0 structured"), 1u);
}

TEST_F(AgentTabs, SavingWritesTheTabsOrMarksTheTileClosed) {
    deskAgents(*wm).holders->tabs->save();
    EXPECT_EQ(defaults.boolValue("multi.open"), false);
    agents->open = true;
    agents->saved = {{502, 503}, {"abcd0009"}, "pid:503"};
    deskAgents(*wm).holders->tabs->save();
    EXPECT_EQ(defaults.boolValue("multi.open"), true);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(defaults.json("multi.pids"), (json{502, 503}));
    EXPECT_EQ(defaults.json("multi.lanes"), json::array({"abcd0009"}));
    EXPECT_EQ(defaults.string("multi.current"), "pid:503");
    EXPECT_FALSE(defaults.contains("multi.workspace")) << "the tile's window is not managed";
}

}  // namespace
}  // namespace vorn::test
