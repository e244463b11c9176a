// Terminal sessions in real holders: a new session attached and ended, sessions found again at
// start (live, dead, alive but refusing, orphan signal logs), tiles taken off the desk and put back,
// and closing a tile's window (a shell ends, a claude session only detaches).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"

namespace vorn::test {
namespace {

struct TerminalSessions : AgentDeskHome {
    std::vector<pid_t> spare;
    ~TerminalSessions() override {
        for (const auto& [id, tile] : deskAgents(*wm).holders->terms) tile->kill();
        for (auto& [id, record] : LaneLink::records())
            if (auto h = record.find("holder_pid"); h != record.end() && h->is_number_integer())
                ::kill(pid_t(h->get<int64_t>()), SIGTERM);
        for (pid_t p : spare) ::kill(p, SIGKILL);
    }
    bool holderHere() { return Paths::isExecutableFile(deskAgents(*wm).holders->holderPath()); }
    // A holder started before the desk, as a session left by an earlier run.
    bool startHolder(const std::string& id, const std::string& crew, const std::vector<std::string>& command) {
        std::vector<std::string> argv{deskAgents(*wm).holders->holderPath(), "--id", id, "--crew", crew, "--cwd", home.path(), "--"};
        argv.insert(argv.end(), command.begin(), command.end());
        if (!ChildProcess::launchDetached(argv, Environment::all())) return false;
        return until([&] {
            auto r = LaneLink::record(id);
            return r && r->contains("pid") && Paths::exists(sessions() + "/" + id + ".sock");
        });
    }
    std::vector<std::string> hidden() {
        return UserDefaults::standard().stringArray("term.hidden").value_or(std::vector<std::string>{});
    }
    bool managed(const std::string& id) {
        auto it = deskAgents(*wm).holders->terms.find(id);
        return it != deskAgents(*wm).holders->terms.end() && wm->windows.count(it->second->window->windowNumber());
    }
};

TEST_F(TerminalSessions, NewAttachAndEndWithTheRealHolder) {
    if (!holderHere()) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto id = deskAgents(*wm).holders->newTerm("API", home.path(), {"/bin/sh"}, true);
    ASSERT_TRUE(id);
    ASSERT_TRUE(managed(*id));
    EXPECT_TRUE(logged("term: + API [" + *id + "] /bin/sh in " + home.path()));
    // A second attach of the same id changes nothing.
    EXPECT_TRUE(deskAgents(*wm).holders->attachTerm(*id, "API", false));
    EXPECT_TRUE(hidden().empty());
    // The holder takes operations once its program runs (before that it only waits for its size).
    ASSERT_TRUE(until([&] { return deskAgents(*wm).holders->terms.at(*id)->record().contains("command"); }));
    deskAgents(*wm).holders->endTerm(*deskAgents(*wm).holders->terms.at(*id), "test");
    EXPECT_TRUE(deskAgents(*wm).holders->terms.empty());
    EXPECT_TRUE(logged("term: - API [" + *id + "] ended (test)"));
    EXPECT_TRUE(until([&] { return !Paths::exists(sessions() + "/" + *id + ".sock"); }));
}

TEST_F(TerminalSessions, ReattachKeepsLiveWitnessesAndClearsDeadOnes) {
    if (!holderHere()) GTEST_SKIP() << "no vorn-zire beside the tests";
    ASSERT_TRUE(startHolder("0badc0de", "API", {"/bin/sh"}));
    const auto record = *LaneLink::record("0badc0de");
    const std::string folder = sessions();
    // A dead holder: its process ended and nothing listens.
    pid_t gone = 0;
    if (auto p = ChildProcess::launchDetached({"/bin/true"}, {})) gone = *p;
    ASSERT_TRUE(until([&] { return ::kill(gone, 0) != 0; }));
    ASSERT_TRUE(writeFileAtomically(folder + "/dead0001.json", nlohmann::json{{"holder_pid", gone}, {"pid", gone}, {"crew", "OLD"}}.dump()));
    ASSERT_TRUE(writeFileAtomically(folder + "/dead0001.sock", ""));
    UserDefaults::standard().setStringArray("term.hidden", {"dead0001"});
    // A holder that lives but refuses (its socket is a plain file here): its files are its
    // recovery witness and stay.
    auto sleeper = ChildProcess::launchDetached({"/bin/sleep", "30"}, {});
    ASSERT_TRUE(sleeper);
    spare.push_back(*sleeper);
    ASSERT_TRUE(writeFileAtomically(folder + "/a11e0001.json", nlohmann::json{{"holder_pid", *sleeper}, {"crew", "BUSY"}}.dump()));
    ASSERT_TRUE(writeFileAtomically(folder + "/a11e0001.sock", ""));
    // A structured lane is left alone, dead or not; a signals log without its record goes.
    ASSERT_TRUE(writeFileAtomically(folder + "/1a2e0001.json", R"({"lane":"agent","holder_pid":1})"));
    ASSERT_TRUE(writeFileAtomically(folder + "/beef0001.signals.log", "x"));

    deskAgents(*wm).holders->reattachTerms();
    ASSERT_TRUE(managed("0badc0de"));
    EXPECT_TRUE(logged("term: reattached API [0badc0de] pid " + record.at("pid").dump()));
    EXPECT_FALSE(Paths::exists(folder + "/dead0001.json"));
    EXPECT_FALSE(Paths::exists(folder + "/dead0001.sock"));
    EXPECT_TRUE(hidden().empty());
    EXPECT_TRUE(Paths::exists(folder + "/a11e0001.json"));
    EXPECT_TRUE(Paths::exists(folder + "/a11e0001.sock"));
    EXPECT_TRUE(logged("term: [a11e0001] holder alive but not answering"));
    EXPECT_TRUE(Paths::exists(folder + "/1a2e0001.json"));
    EXPECT_FALSE(Paths::exists(folder + "/beef0001.signals.log"));

    // Off the desk and back: each call once, the second a no-op.
    deskAgents(*wm).holders->hideTerm("0badc0de");
    EXPECT_EQ(hidden(), std::vector<std::string>{"0badc0de"});
    EXPECT_FALSE(managed("0badc0de"));
    deskAgents(*wm).holders->hideTerm("0badc0de");
    EXPECT_EQ(hidden().size(), 1u);
    deskAgents(*wm).holders->showTerm("0badc0de");
    EXPECT_TRUE(hidden().empty());
    ASSERT_TRUE(managed("0badc0de"));
    const WindowID window = deskAgents(*wm).holders->terms.at("0badc0de")->window->windowNumber();
    EXPECT_EQ(wm->windows.at(window).appName, "VORN\u00B7TERM \u00B7 API");
    deskAgents(*wm).holders->showTerm("0badc0de");
    EXPECT_TRUE(managed("0badc0de"));

    // Closing a shell's window ends the session (once the holder's record says what runs there).
    ASSERT_TRUE(until([&] { return deskAgents(*wm).holders->terms.at("0badc0de")->record().contains("command"); }));
    EXPECT_FALSE(deskAgents(*wm).holders->detachTerm(window + 1000));
    EXPECT_TRUE(deskAgents(*wm).holders->detachTerm(window));
    EXPECT_FALSE(deskAgents(*wm).holders->terms.count("0badc0de"));
    EXPECT_TRUE(logged("term: - API [0badc0de] ended (window closed)"));
    EXPECT_TRUE(until([&] { return !Paths::exists(folder + "/0badc0de.sock"); }));
    EXPECT_FALSE(deskAgents(*wm).holders->detachTerm(window));
}

TEST_F(TerminalSessions, ClosingAClaudeSessionsWindowOnlyDetaches) {
    if (!holderHere()) GTEST_SKIP() << "no vorn-zire beside the tests";
    const std::string claude = script("claude", "exec sleep 30\n");
    ASSERT_TRUE(startHolder("c1a0de01", "SITE", {claude}));
    ASSERT_TRUE(deskAgents(*wm).holders->attachTerm("c1a0de01", "SITE", true));
    auto tile = deskAgents(*wm).holders->terms.at("c1a0de01");
    ASSERT_TRUE(until([&] { return tile->record().contains("command"); }));
    EXPECT_FALSE(tile->endsWithWindow());
    EXPECT_TRUE(deskAgents(*wm).holders->detachTerm(tile->window->windowNumber()));
    EXPECT_FALSE(deskAgents(*wm).holders->terms.count("c1a0de01"));
    EXPECT_FALSE(wm->windows.count(tile->window->windowNumber()));
    // The holder runs on, and the next start finds it again, off the desk while tabs are shown.
    loop.advance(1);
    EXPECT_TRUE(Paths::exists(sessions() + "/c1a0de01.sock"));
    UserDefaults::standard().setBool("multi.open", true);
    deskAgents(*wm).holders->reattachTerms();
    ASSERT_TRUE(deskAgents(*wm).holders->terms.count("c1a0de01"));
    EXPECT_FALSE(managed("c1a0de01"));
}

// The agent tile, opening, takes a claude session's tile off the desk (the session shows as its tab)
// and leaves every other tile: a shell's tile opened a moment before, whose holder has not said yet
// what it runs, stays on the desk and off the hidden list that a restart honours.
TEST_F(TerminalSessions, TheAgentTileTakesOnlyClaudeSessionsTilesOffTheDesk) {
    if (!holderHere()) GTEST_SKIP() << "no vorn-zire beside the tests";
    const std::string claude = script("claude", "exec sleep 30\n");
    auto desk = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());
    deskAgents(*wm).holders->agentDesk = desk;
    auto& holders = *deskAgents(*wm).holders;
    ASSERT_TRUE(startHolder("c1a0de02", "SITE", {claude}));
    ASSERT_TRUE(holders.attachTerm("c1a0de02", "SITE", true));
    ASSERT_TRUE(until([&] { return holders.terms.at("c1a0de02")->record().contains("command"); }));
    // Opened just now: the tile has heard nothing from its holder when the agent tile opens.
    auto shell = holders.newTerm("API", home.path(), {"/bin/sh"}, true);
    ASSERT_TRUE(shell);
    desk->ensureLink();
    EXPECT_TRUE(managed(*shell));
    EXPECT_FALSE(managed("c1a0de02"));
    EXPECT_EQ(hidden(), std::vector<std::string>{"c1a0de02"});
    desk->closeLink();
}

}  // namespace
}  // namespace vorn::test
