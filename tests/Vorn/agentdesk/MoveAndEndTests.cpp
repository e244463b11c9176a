// Moving agents in from Terminal and iTerm2 tabs and ending agents from the board, with agents that
// run on real pseudo-terminals under a "Terminal" or "iTerm2" program and tabs that answer
// AppleScript: what is typed where, the exit menu answered once, the summaries, the end question
// per host and state, and what an ending leaves behind (the ledger entry ended cleanly).
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/UserDefaults.h"
#include "Platform/system/Environment.h"
#include "Platform/ui/Alert.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agentdesk/LinkDesk.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/agenttile/LinkTile.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "tests/Vorn/agentdesk/SleepingProcess.h"
#include "tests/Vorn/agentdesk/TerminalTabs.h"
#include "VornCore/text/UnicodeText.h"
#include "Vorn/agents/SessionRecovery.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::TerminalTab;

struct AgentsInTabs : test::AgentDeskHome {
    std::shared_ptr<LinkDesk> desk = std::make_shared<LinkDesk>(deskAgents(*wm).weak_from_this());
    test::TerminalApps apps;
    std::vector<std::unique_ptr<TerminalTab>> tabs;
    std::vector<std::unique_ptr<test::SleepingProcess>> sleepers;
    // Each test its own projects: ctest runs these tests side by side, and one of them needs a
    // project folder ("menu") that another makes.
    test::ProjectFolders projectsDir;
    const std::string projects = projectsDir.path();
    std::optional<test::ScopedEnv> pathEnv;

    AgentsInTabs() {
        deskAgents(*wm).holders->agentDesk = desk;
        AlertResponder::reset();
        AppleScript::reset();
        apps.install();
    }
    ~AgentsInTabs() override {
        TerminalLink::waitIdle();
        AppleScript::reset();
        AlertResponder::reset();
        // Holders started for resumed conversations end with the test.
        for (const auto& [id, record] : LaneLink::records())
            for (const char* key : {"pid", "holder_pid"})
                if (record.value(key, 0) > 1) ::kill(record.value(key, 0), SIGKILL);
    }

    // A session file for the agent `pid`, in a project folder named `project` (made unless `missing`).
    void record(pid_t pid, const std::string& project, const std::string& status, bool missing = false) {
        const std::string cwd = projects + "/" + project;
        if (missing) fs::remove_all(cwd);
        else fs::create_directories(cwd);
        fs::create_directories(home / ".claude/sessions");
        std::ofstream(home / (".claude/sessions/" + std::to_string(pid) + ".json"))
            << json{{"pid", pid},         {"sessionId", sessionOf(pid)}, {"cwd", cwd}, {"status", status},
                    {"kind", "interactive"}, {"entrypoint", "cli"},       {"startedAt", 1'765'790'000'000LL + pid}}
                   .dump();
    }
    static std::string sessionOf(pid_t pid) { return "5e551011-0000-4000-8000-" + fmt(pid); }
    static std::string fmt(pid_t pid) {
        std::string digits = std::to_string(pid);
        return std::string(12 - digits.size(), '0') + digits;
    }
    const TerminalTab& tab(TerminalTab::App app, const std::string& project, const std::string& status,
                           bool missing = false) {
        tabs.push_back(std::make_unique<TerminalTab>(app, home.path()));
        EXPECT_GT(tabs.back()->agent, 0);
        record(tabs.back()->agent, project, status, missing);
        return *tabs.back();
    }
    std::optional<BridgeAgent> row(pid_t pid) {
        for (const auto& a : desk->bridgeAgents())
            if (a.record.pid == pid) return a;
        return std::nullopt;
    }
    // Half-second steps; every script sent meanwhile has run and its answer has come back.
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            TerminalLink::waitIdle();
            loop.drain();
            loop.advance(0.5);
        }
        TerminalLink::waitIdle();
        loop.drain();
    }
    // What was done to a tab; reading its screen (the agent tile does too) left out.
    std::vector<std::string> actions(const TerminalTab& t) {
        std::vector<std::string> out;
        for (const auto& s : apps.scriptsOf(t))
            if (s != "screen") out.push_back(s);
        return out;
    }
    // A fake claude on PATH for the resumed conversations.
    void fakeClaude() {
        script("claude", "exec sleep 60\n");
        pathEnv.emplace("PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin"));
    }
};

TEST_F(AgentsInTabs, MoveToVornResumesQuitAgentsAndSaysWhatWasNotResumed) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    fakeClaude();
    const TerminalTab& shop = tab(TerminalTab::App::terminal, "shop", "idle");
    const TerminalTab& menu = tab(TerminalTab::App::iterm, "menu", "idle", true);  // its folder is gone
    const TerminalTab& stubborn = tab(TerminalTab::App::terminal, "stubborn", "idle");
    const TerminalTab& busy = tab(TerminalTab::App::terminal, "busy", "busy");
    apps.add(shop);
    apps.add(menu, true);
    apps.add(stubborn, false, true);
    apps.add(busy);
    ASSERT_EQ(desk->bridgeAgents().size(), 4u);
    EXPECT_EQ(desk->moveBlocker(*row(busy.agent)), "working");
    EXPECT_EQ(desk->moveBlocker(*row(shop.agent)), std::nullopt);

    AlertResponder::queueButton("Move");
    desk->moveToVorn({*row(shop.agent), *row(menu.agent), *row(stubborn.agent), *row(busy.agent)}, true);
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Move 3 sessions into Vorn?");
    EXPECT_EQ(AlertResponder::shown()[0].informativeText,
              "Each one gets /exit (Claude saves and quits), its terminal tab closes, and the same conversation "
              "resumes inside Vorn, in its DERODADODE tab.\n\nMoving: SHOP, MENU, STUBBORN\n\nStaying put: BUSY: working");

    // SHOP quits at once: its tab closes and the conversation resumes in a holder.
    run(0.5);
    EXPECT_EQ(actions(shop), (std::vector<std::string>{"type /exit", "close"}));
    EXPECT_TRUE(logged("move: SHOP [" + sessionOf(shop.agent).substr(0, 8) + "] TERMINAL \u2192 Vorn")) << logText();
    EXPECT_TRUE(logged("claude --resume " + sessionOf(shop.agent) + " in " + projects + "/shop (hidden)")) << logText();
    // MENU holds its background-work menu: answered once, then it quits, but its folder is gone.
    EXPECT_TRUE(actions(menu).empty());
    run(1.5);
    EXPECT_EQ(actions(menu), (std::vector<std::string>{"type /exit"}));
    run(6);
    EXPECT_EQ(actions(menu), (std::vector<std::string>{"type /exit", "keys", "close"}));
    EXPECT_EQ(loggedCount("move: MENU background-work menu \u2192 Exit and stop tasks"), 1u);
    EXPECT_TRUE(logged("move: MENU quit but could not be resumed in Vorn \u2014 its session is " + sessionOf(menu.agent)))
        << logText();
    // STUBBORN never quits: left in Terminal after about 30 s.
    run(35);
    EXPECT_TRUE(logged("move: STUBBORN did not exit \u2014 left in TERMINAL")) << logText();
    EXPECT_FALSE(apps.closed(stubborn));
    EXPECT_TRUE(Pid::alive(stubborn.agent));
    EXPECT_TRUE(actions(busy).empty());  // a blocked agent is never typed into
    EXPECT_EQ(loggedCount("move: MOVED 1 INTO VORN \u00B7 NOT RESUMED: MENU \u00B7 STAYED: STUBBORN"), 1u) << logText();
}

TEST_F(AgentsInTabs, MoveToVornWithoutAskingAndWithNothingMovable) {
    const TerminalTab& busy = tab(TerminalTab::App::iterm, "api", "busy");
    const TerminalTab& waiting = tab(TerminalTab::App::terminal, "web", "waiting");
    apps.add(busy);
    apps.add(waiting);
    desk->moveToVorn(desk->bridgeAgents(), false);
    run(1);
    EXPECT_TRUE(AlertResponder::shown().empty());
    EXPECT_TRUE(logged("move: NOTHING TO MOVE \u00B7 API: WORKING \u00B7 WEB: BLOCKED ON YOU")) << logText();
    EXPECT_TRUE(actions(busy).empty());
    EXPECT_TRUE(actions(waiting).empty());
    // A cancelled question types nothing and reports nothing (a holder must be at hand to be asked).
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    const TerminalTab& idle = tab(TerminalTab::App::terminal, "idle", "idle");
    apps.add(idle);
    AlertResponder::queueButton("Cancel");
    desk->moveToVorn({*row(idle.agent)}, true);
    run(2);
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Move IDLE into Vorn?");
    EXPECT_TRUE(actions(idle).empty());
    EXPECT_FALSE(logged("move: MOVED"));
}

TEST_F(AgentsInTabs, EndAgentQuestionPerHostAndState) {
    struct Case {
        const char* name;
        TerminalTab::App app;
        const char* status;
        const char* answer;
        std::string info;
    };
    const std::string sends = "Sends /exit so Claude saves its conversation and quits, ";
    const Case cases[] = {
        {"working in Terminal", TerminalTab::App::terminal, "busy", "Cancel",
         sends + "and closes its Terminal window (if it is the only tab).\n\nWORKING is WORKING right now \u2014 its "
                 "current turn will stop."},
        {"blocked in iTerm2", TerminalTab::App::iterm, "waiting", "Cancel",
         sends + "and closes its iTerm2 tab.\n\nBLOCKED is BLOCKED waiting on you."},
        {"idle in Terminal", TerminalTab::App::terminal, "idle", "Cancel",
         sends + "and closes its Terminal window (if it is the only tab)."},
    };
    for (const auto& c : cases) {
        AlertResponder::reset();
        const std::string project = c.status == std::string("busy") ? "working" : c.status == std::string("waiting") ? "blocked" : "idle";
        const TerminalTab& t = tab(c.app, project, c.status);
        apps.add(t);
        AlertResponder::queueButton(c.answer);
        desk->endAgent(*row(t.agent), true);
        run(1);
        ASSERT_EQ(AlertResponder::shown().size(), 1u) << c.name;
        const auto shown = AlertResponder::shown()[0];
        EXPECT_EQ(shown.messageText, "End " + UnicodeText::upper(project) + "?") << c.name;
        EXPECT_EQ(shown.informativeText, c.info) << c.name;
        EXPECT_EQ(shown.buttons, (std::vector<std::string>{"End Session", "Cancel"})) << c.name;
        EXPECT_TRUE(actions(t).empty()) << c.name << ": cancelled, nothing typed";
        EXPECT_TRUE(Pid::alive(t.agent)) << c.name;
    }
    // An agent whose host cannot be driven: only "OK", and nothing else happens; without a person
    // the consoles say so.
    test::SleepingProcess other;
    record(other.pid, "elsewhere", "idle");
    AlertResponder::reset();
    desk->endAgent(*row(other.pid), true);
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_EQ(AlertResponder::shown()[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_NE(AlertResponder::shown()[0].informativeText.find("can't be driven from Vorn; end it in its own terminal"),
              std::string::npos);
    desk->endAgent(*row(other.pid), false);
    run(11);
    EXPECT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_TRUE(Pid::alive(other.pid));
}

TEST_F(AgentsInTabs, EndAgentEndsTheTabAndMarksTheLedgerEndedCleanly) {
    const TerminalTab& api = tab(TerminalTab::App::terminal, "api", "idle");
    const TerminalTab& menu = tab(TerminalTab::App::iterm, "menu", "idle");
    apps.add(api);
    apps.add(menu, true);
    deskAgents(*wm).sessions->tickLedger();
    ASSERT_TRUE(deskAgents(*wm).sessions->ledger.entries.count(sessionOf(api.agent))) << logText();
    AlertResponder::queueButton("End Session");
    desk->endAgent(*row(api.agent), true);
    // Several at once, as the board's confirmed multi-end does: no question each.
    desk->endAgent(*row(menu.agent), false);
    EXPECT_EQ(AlertResponder::shown().size(), 1u);
    run(0.5);
    EXPECT_EQ(actions(api), (std::vector<std::string>{"type /exit", "close"}));
    EXPECT_TRUE(logged("end: API (pid " + std::to_string(api.agent) + ") \u2014 /exit, claude gone, tab: ok")) << logText();
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(sessionOf(api.agent)).endedCleanly) << logText();
    // The menu is answered 1 s after /exit, then MENU goes.
    run(1.5);
    EXPECT_TRUE(logged("end: background-work menu \u2192 Exit and stop tasks")) << logText();
    EXPECT_FALSE(Pid::alive(menu.agent));
    run(1);
    EXPECT_TRUE(apps.closed(menu));
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(sessionOf(menu.agent)).endedCleanly);
    deskAgents(*wm).sessions->tickLedger();
    for (const auto& e : deskAgents(*wm).sessions->recovery().all) EXPECT_NE(e.sessionId, sessionOf(api.agent));
}

}  // namespace
}  // namespace vorn
