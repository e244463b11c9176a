// Structured sessions with a scripted lane holder (crews, arguments, the 41 looks for its socket)
// and linked sessions with the real holder and a stand-in claude (found on the board, or given up
// after 21 looks).
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/system/Environment.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agentdesk/LinkedStart.h"
#include "Vorn/agentdesk/NewSessionStart.h"
#include "Vorn/agentdesk/StructuredStart.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agenttile/LinkTile.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"

namespace vorn::test {
namespace {

struct AgentSessions : AgentDeskHome {
    ProjectFolders projects;
    std::string project = projects.path() + "/site";
    // The folder must exist before a session starts in it, and its name matters: "site" is where
    // the expected crew SITE comes from.
    AgentSessions() { Paths::makeDirectories(project); }
    ~AgentSessions() override {
        // This body runs before the base destructor clears the tiles and before the project
        // folders go, so the tiles and the session records can still be reached. The records are
        // gone through as well, because a holder is a process of its own and may be running
        // without a tile here.
        for (const auto& [id, tile] : deskAgents(*wm).holders->terms) tile->kill();
        for (auto& [id, record] : LaneLink::records())
            if (auto h = record.find("holder_pid"); h != record.end() && h->is_number_integer())
                ::kill(pid_t(h->get<int64_t>()), SIGTERM);
    }
    // A lane holder that writes its record and socket file (unless told to stay silent) and its
    // arguments to ~/lane-args.
    std::string laneHolder(bool opensSocket) {
        // The script relies on the argument order --id, id, --crew, crew, which puts the values in
        // $2 and $4. It writes the arguments first, the record next and the socket file last, so a
        // test that sees the socket knows the other two are complete.
        return script("lane", std::string("echo \"$@\" >> \"$HOME/lane-args\"\n"
                                          "id=$2; crew=$4\n"
                                          "dir=\"$HOME/Library/Application Support/Vorn/sessions\"\n"
                                          "mkdir -p \"$dir\"\n"
                                          "printf '{\"lane\":\"agent\",\"crew\":\"%s\"}' \"$crew\" > \"$dir/$id.json\"\n") +
                              (opensSocket ? "touch \"$dir/$id.sock\"\n" : ""));
    }
    std::string args() { return readWholeFile(home / "lane-args").value_or(""); }
};

TEST_F(AgentSessions, StructuredCrewsAreNumberedAmongLiveLanes) {
    ScopedEnv lane{"VORN_LANE_HOLDER", laneHolder(true)};
    auto first = deskAgents(*wm).holders->structured->start(project, "codex", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(first);
    // The second start must wait for this: crews are numbered against lanes that are live, and
    // without the first one's record and socket the second would have nothing to count, and might
    // be named SITE·CODEX too.
    ASSERT_TRUE(until([&] { return Paths::exists(sessions() + "/" + *first + ".sock"); }));
    auto second = deskAgents(*wm).holders->structured->start(project, "codex", std::nullopt, {"--model", "o4"}, std::nullopt);
    ASSERT_TRUE(until([&] { return Paths::exists(sessions() + "/" + *second + ".sock"); }));
    const std::string a = args();
    EXPECT_NE(a.find("--id " + *first + " --crew SITE·CODEX --cwd " + project + " --agent codex\n"), std::string::npos) << a;
    EXPECT_NE(a.find("--crew SITE·CODEX·2 --cwd " + project + " --agent codex -- --model o4\n"), std::string::npos) << a;
    // An exited lane's crew is free again; a named crew is the base.
    ASSERT_TRUE(writeFileAtomically(sessions() + "/e0e0e0e0.json", R"({"lane":"agent","crew":"SITE·GROK","agent_state":"EXITED"})"));
    // With its socket file present the lane differs from a live one by its EXITED state alone, so
    // that state must be what frees SITE·GROK for the third session.
    ASSERT_TRUE(writeFileAtomically(sessions() + "/e0e0e0e0.sock", ""));
    auto third = deskAgents(*wm).holders->structured->start(project, "grok", std::nullopt, {}, std::nullopt);
    auto fourth = deskAgents(*wm).holders->structured->start(project, "claude", std::string("OPS"), {}, std::nullopt);
    ASSERT_TRUE(third && fourth);
    // The two holders run side by side: either may write its arguments first. Each is done once its
    // socket is there; one still writing its record when the test ends would write into a home
    // already removed, and leave that folder behind.
    ASSERT_TRUE(until([&] {
        return Paths::exists(sessions() + "/" + *third + ".sock") && Paths::exists(sessions() + "/" + *fourth + ".sock");
    }));
    EXPECT_NE(args().find("--crew SITE·GROK --cwd"), std::string::npos) << args();
    EXPECT_NE(args().find("--crew OPS --cwd"), std::string::npos) << args();
    // The desk looks for the socket every quarter second of the manual clock, so the line about
    // the new lane is written only once the clock has moved.
    loop.advance(0.25);
    EXPECT_TRUE(logged("lane: + SITE·CODEX [" + *first + "] structured codex in " + project));
}

TEST_F(AgentSessions, AStructuredHolderThatNeverListensIsGivenUpAfter41Looks) {
    ScopedEnv lane{"VORN_LANE_HOLDER", laneHolder(false)};
    auto id = deskAgents(*wm).holders->structured->start(project, "codex", std::nullopt, {}, std::nullopt);
    ASSERT_TRUE(id);
    // The holder runs in real time while the looks follow the manual clock. Waiting for the record
    // shows that the holder did run, and that only its socket is lacking.
    ASSERT_TRUE(until([&] { return Paths::exists(sessions() + "/" + *id + ".json"); }));
    // Forty looks a quarter second apart make ten seconds without giving up; the one after, at
    // 10.25, must write the line.
    for (int look = 0; look < 40; ++look) loop.advance(0.25);
    EXPECT_FALSE(logged("never opened its socket"));
    loop.advance(0.25);
    EXPECT_TRUE(logged("lane: " + *id + " never opened its socket"));
    // Without a lane-capable holder nothing starts.
    ScopedEnv none{"VORN_LANE_HOLDER", home / "missing"};
    // A path that does not exist may still leave another holder to be found, so the refusal is
    // checked only when the lookup really comes back empty.
    if (!vorn::HolderPrograms::laneHolderPath()) {
        EXPECT_FALSE(deskAgents(*wm).holders->structured->start(project, "codex", std::nullopt, {}, std::nullopt));
    }
}

TEST_F(AgentSessions, ALinkedSessionIsTabbedOnceItsAgentIsOnTheBoard) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    script("claude", "exec sleep 30\n");
    ScopedEnv path{"PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")};
    deskAgents(*wm).holders->linked->start(project, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(deskAgents(*wm).holders->terms.size(), 1u);
    const std::string id = deskAgents(*wm).holders->terms.begin()->first;
    EXPECT_EQ(deskAgents(*wm).holders->terms.begin()->second->crew, "SITE");
    std::optional<int64_t> pid;
    // The agent's process number is known only once the real holder has started it and written it
    // down, and the board entry below must carry that same number to be matched.
    ASSERT_TRUE(until([&] {
        auto r = LaneLink::record(id);
        if (r && r->contains("pid") && (*r)["pid"].is_number_integer()) pid = (*r)["pid"].get<int64_t>();
        return pid.has_value();
    }));
    // One look at an empty board must open nothing, which shows that the call below comes from the
    // board entry.
    loop.advance(1);
    EXPECT_TRUE(agents->calls.empty());
    agents->board = {boardAgent(*pid, project, "SITE")};
    loop.advance(1);
    ASSERT_FALSE(agents->calls.empty());
    EXPECT_EQ(agents->calls.back(), "openLink SITE focus");
    loop.advance(30);
    EXPECT_EQ(agents->calls.size(), 1u) << "found once, looked for no more";
    EXPECT_FALSE(logged("never appeared"));
}

TEST_F(AgentSessions, ALinkedSessionNeverSeenIsGivenUpAfter21Looks) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    script("claude", "exec sleep 30\n");
    ScopedEnv path{"PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")};
    deskAgents(*wm).holders->linked->start(project, std::string("0d1e2f30-1111-4222-8333-444455556666"), std::nullopt, std::nullopt);
    ASSERT_EQ(deskAgents(*wm).holders->terms.size(), 1u);
    const std::string id = deskAgents(*wm).holders->terms.begin()->first;
    EXPECT_TRUE(logged("claude --resume 0d1e2f30-1111-4222-8333-444455556666 in " + project + " (hidden)"));
    // Looks come once a second: twenty pass in silence, and the twenty-first gives up. The
    // scripted board stays empty throughout.
    for (int look = 0; look < 20; ++look) loop.advance(1);
    EXPECT_FALSE(logged("never appeared"));
    loop.advance(1);
    EXPECT_TRUE(logged("link: new session " + id + " never appeared in Claude's records"));
}

TEST_F(AgentSessions, ALinkedSessionWithoutARecordIsTabbedFromItsHolderOnTheFifthLook) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    script("claude", "exec sleep 30\n");
    ScopedEnv path{"PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")};
    // The real link desk takes the scripted one's place here, because this test looks at the tabs
    // themselves and not at the calls made.
    auto desk = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());
    deskAgents(*wm).holders->agentDesk = desk;
    LinkTile& tile = desk->ensureLink();
    // Two tabs already there; the new session replaces the agent of the second.
    for (int64_t pid : {4141, 4242}) {
        LinkTile::Session tab;
        tab.pid = pid;
        tab.name = "OLD" + std::to_string(pid);
        tile.sessions.push_back(tab);
    }
    int changed = 0;
    tile.onSessionsChanged = [&] { ++changed; };
    // The third argument is the process number of the tab to replace, here the second tab's.
    deskAgents(*wm).holders->linked->start(project, std::nullopt, 4242, std::nullopt);
    ASSERT_EQ(deskAgents(*wm).holders->terms.size(), 1u);
    const std::string id = deskAgents(*wm).holders->terms.begin()->first;
    std::optional<int64_t> pid;
    ASSERT_TRUE(until([&] {
        auto r = LaneLink::record(id);
        if (r && r->contains("pid") && (*r)["pid"].is_number_integer()) pid = (*r)["pid"].get<int64_t>();
        return pid.has_value();
    }));
    for (int look = 0; look < 4; ++look) loop.advance(1);
    EXPECT_EQ(tile.sessions.size(), 2u) << "four looks find nothing and tab nothing";
    loop.advance(1);
    // Still two after the fifth look, as the new session takes over the tab of 4242 at index 1; an
    // appended one would make three.
    ASSERT_EQ(tile.sessions.size(), 2u);
    const auto& tab = tile.sessions[1];
    EXPECT_EQ(tab.pid, *pid);
    EXPECT_EQ(tab.name, "SITE");
    EXPECT_EQ(tab.host, AgentHost::holder(id));
    EXPECT_EQ(tab.cwd, project);
    EXPECT_EQ(tile.current, 1);
    EXPECT_GE(changed, 1) << "the tile saves its tabs";
    EXPECT_TRUE(logged("link: " + id + " has no Claude record yet \u2014 tabbed from its holder (startup menu?)"));
    // Later looks go on for the agent's record without tabbing it twice.
    tile.switchTo(0);
    loop.advance(1);
    EXPECT_EQ(tile.sessions.size(), 2u);
    EXPECT_EQ(loggedCount("has no Claude record yet"), 1u);
    desk->closeLink();
}

TEST_F(AgentSessions, ANewShellSessionGetsANumberedTile) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    // Fixes the shell that gets started, so the test does not depend on the user's own.
    ScopedEnv shell{"SHELL", "/bin/sh"};
    auto a = deskAgents(*wm).holders->starts->session(NewSession::shell, project);
    auto b = deskAgents(*wm).holders->starts->session(NewSession::shell, project);
    ASSERT_TRUE(a && b);
    // The answer is a pair, the kind of tile and the session's id, and the id is the key under
    // which the tile is found among the terminals.
    EXPECT_EQ(a->first, "terminal");
    EXPECT_EQ(deskAgents(*wm).holders->terms.at(a->second)->crew, "SHELL");
    EXPECT_EQ(deskAgents(*wm).holders->terms.at(b->second)->crew, "SHELL·2");
    // The holders take the kill at the end once their shells run (before that they wait for a size).
    for (const auto& [id, tile] : deskAgents(*wm).holders->terms) EXPECT_TRUE(until([&] { return tile->record().contains("command"); }));
}

}  // namespace
}  // namespace vorn::test
