/*
 * Drives the delegate's agent support end to end against a scripted helper executable, and in the
 * last test against the helper built with the program. Environment variables choose what the
 * helper prints, how it exits and whether it misbehaves, and the scripted helper's runs are read
 * back from a log of verbs. Each test picks the helper and queues alert answers, starts the desk,
 * triggers onLaunch(), set() or action(), and then polls, because the helper answers
 * asynchronously. Results are read from the stored consent, the log file, the alerts shown and
 * last(), the most recent status that was kept.
 */
#include <gtest/gtest.h>

#include "ShellFixture.h"
#include "Vorn/shell/AgentSupportFlow.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using test::ShellTest;
using json = nlohmann::json;

const std::string kHelper = std::string(VORN_FIXTURES_DIR) + "/agent-helper/vorn";

struct AgentSupportTest : ShellTest {
    // Must stay declared before logEnv: members are initialised in declaration order, and logEnv's
    // initialiser reads this path.
    std::string verbsLog = home / "verbs.log";
    test::ScopedEnv logEnv{"AGENT_LOG", verbsLog};
    std::optional<test::ScopedEnv> statusEnv, answerEnv, exitEnv, modeEnv;
    // Sets what the next helper runs will see. It can be called again within one test, as
    // emplace() destroys the previous override before it constructs the new one. The same status
    // text answers every status query until the next call, so a status taken after a repair or
    // install still shows the old state.
    void script(std::string status, std::string answer = "{}", std::string exit = "0", std::string mode = "") {
        statusEnv.emplace("AGENT_STATUS", status);
        answerEnv.emplace("AGENT_ANSWER", answer);
        exitEnv.emplace("AGENT_EXIT", exit);
        modeEnv.emplace("AGENT_MODE", mode);
    }
    // An unreadable log, such as one not yet created because no helper has run, reads as an empty
    // string.
    std::string verbs() const { return readWholeFile(verbsLog).value_or(""); }
    // Has three outcomes: no value means the question was never answered, which is different from
    // a stored false.
    std::optional<bool> consent() const { return UserDefaults::standard().boolValue(AgentSupport::consentKey); }
    // Replaces the fixture's helper; every test here calls it before the desk starts.
    void useHelper(std::string path = kHelper, double timeout = AgentHelper::defaultTimeout) {
        helper = std::make_shared<AgentHelper>(path, timeout);
    }
};

TEST_F(AgentSupportTest, NeverAskedWithAStaleClientRepairsStoresConsentAndAsksNothing) {
    useHelper();
    script(R"({"clients": [{"id": "claude", "name": "Claude", "state": "stale"}]})",
           R"({"clients": [{"id": "claude", "name": "Claude", "ok": true, "message": "repaired"}]})");
    startDesk();
    delegate->agentSupport->onLaunch();
    // Nothing after this line waits, so the checks rely on the repair and the second status query
    // being finished by the time the consent can be seen.
    ASSERT_TRUE(settle([&] { return consent().has_value(); }));
    EXPECT_EQ(consent(), true);
    EXPECT_EQ(verbs(), "status\nrepair\nstatus\n");
    EXPECT_TRUE(logged(" I agents: repair \u2014 claude=repaired\n")) << log();
    EXPECT_TRUE(AlertResponder::shown().empty());
    // Still stale after a successful repair because the script gives the same reply to both status
    // queries; it shows that last() holds the helper's answer and is not patched from the repair
    // result.
    EXPECT_EQ(delegate->agentSupport->last()["clients"][0]["state"], "stale");
    EXPECT_TRUE(delegate->agentSupport->checkedAt);
}

TEST_F(AgentSupportTest, ConsentOffNeitherRepairsNorAsks) {
    useHelper();
    UserDefaults::standard().setBool(AgentSupport::consentKey, false);
    script(R"({"clients": [{"id": "c", "name": "Claude", "state": "present"}]})");
    startDesk();
    delegate->agentSupport->onLaunch();
    ASSERT_TRUE(settle([&] { return delegate->agentSupport->checkedAt.has_value(); }));
    // Runs whatever the status answer may have queued, so that a repair or a question arriving
    // late would be caught by the absence checks below.
    loop.drain();
    EXPECT_EQ(verbs(), "status\n");
    EXPECT_TRUE(AlertResponder::shown().empty());
    EXPECT_EQ(delegate->statusItem->menu->item(3)->title, "Agent support\u2026");
}

TEST_F(AgentSupportTest, OnlyPresentClientsAreAskedAboutOnceWithTheRightWords) {
    useHelper();
    // With the grant reported missing, the alert offers a second check box and a second dialog
    // follows. The next test leaves this at the fixture's default and gets one check box.
    developerTools = false;
    script(R"({"clients": [{"id": "c", "name": "Claude", "state": "present"}, {"id": "z", "name": "Zed", "state": "manual"}]})",
           R"({"clients": [{"id": "c", "name": "Claude", "ok": true, "message": "connected"}]})");
    bool ticked = false;
    // Despite its name, the flag records how many check boxes there are, not their state. The
    // boxes are left as they come, and accepting them that way is enough to store consent.
    AlertResponder::queue([&](Alert& alert) {
        ticked = alert.checkBoxes().size() == 2;
        return ModalResponseValue::alertFirstButtonReturn;
    });
    AlertResponder::queueButton("OK");
    startDesk();
    delegate->agentSupport->onLaunch();
    ASSERT_TRUE(settle([&] { return logged("agents: on"); }));
    auto shown = AlertResponder::shown();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0].messageText, "AI agents on this Mac");
    // The singular "is" and "it" show that the client in state manual is left out of the question;
    // only the present one is named.
    EXPECT_EQ(shown[0].informativeText.substr(0, 51), "Claude is installed here. Vorn can let it show you ");
    EXPECT_TRUE(ticked) << "both check boxes with the grant missing";
    EXPECT_EQ(shown[1].messageText, "Add Vorn to Developer Tools");
    EXPECT_EQ(URLOpener::opened().back(), AgentSupport::developerToolsPane);
    EXPECT_EQ(consent(), true);
    EXPECT_EQ(verbs(), "status\ninstall\nstatus\n") << "no repair: nothing was connected";
    EXPECT_FALSE(logged("with failures"));
}

// Unticking "Let AI agents…" stores off, as chosen.
TEST_F(AgentSupportTest, TheQuestionAnsweredNoStoresOff) {
    useHelper();
    script(R"({"clients": [{"id": "c", "name": "Claude", "state": "present"}, {"id": "x", "name": "Codex", "state": "unwritable"}]})");
    AlertResponder::queue([](Alert& alert) {
        EXPECT_EQ(alert.checkBoxes().size(), 1u) << "the grant cannot be checked: one check box";
        EXPECT_NE(alert.informativeText.find("Claude, Codex are installed here. Vorn can let them"), std::string::npos);
        // The answer lies in the check box, not in the button: the alert is still closed with its
        // first button, and the cleared box turns support off.
        alert.checkBoxes()[0]->state = ControlState::off;
        return ModalResponseValue::alertFirstButtonReturn;
    });
    startDesk();
    delegate->agentSupport->onLaunch();
    ASSERT_TRUE(settle([&] { return logged("agents: off"); }));
    EXPECT_EQ(consent(), false);
    EXPECT_NE(verbs().find("uninstall"), std::string::npos);
}

// One way for the helper to fail. The exit, mode and answer fields go to script() unchanged, and
// reason is the text expected after the "vorn helper" row's dash.
struct FailureCase {
    std::string name;
    std::string path;  // the helper
    std::string exit, mode, answer;
    std::string reason;
    bool statusFails;  // the status query fails too
};

// Every way the helper can fail turns support on with a failure row: "— with failures", the dialog.
TEST_F(AgentSupportTest, HelperFailuresAreReportedNotSuccess) {
    std::vector<FailureCase> cases{
        {"missing", home / "no-such-helper", "0", "", "{}", "the helper cannot be started", true},
        {"exit", kHelper, "3", "", R"({"clients": []})", "the helper exited 3", true},
        {"not an object", kHelper, "0", "", "[1, 2]", "the helper printed no JSON object", false},
        {"hang", kHelper, "0", "hang", "{}", "the helper did not answer within 0.5 s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The short timeout keeps the hanging case quick and is the 0.5 s quoted in that case's
        // reason.
        useHelper(c.path, 0.5);
        script(R"({"clients": [{"id": "c", "name": "Claude", "state": "registered"}]})", c.answer, c.exit, c.mode);
        startDesk();
        // The extra "kept" key is one the scripted status never contains, so a replaced last()
        // cannot compare equal by chance.
        json lastBefore = json{{"clients", json::array()}, {"kept", true}};
        delegate->agentSupport->last() = lastBefore;
        AlertResponder::reset();
        AlertResponder::queueButton("OK");
        // The cases share one home directory. Without clearing the log, the "agents: on" line of
        // the previous case would end this case's wait at once.
        Log::resetForTesting();
        std::filesystem::remove(home / "Library/Logs/Vorn/vorn.log");
        delegate->agentSupport->set(true, false);
        // Checked without waiting: set() stores the choice before the helper has answered, and a
        // failing helper does not take it back.
        EXPECT_EQ(consent(), true);
        ASSERT_TRUE(settle([&] { return logged("agents: on"); }, 15));
        EXPECT_TRUE(logged(" I agents: on \u2014 with failures\n")) << log();
        ASSERT_EQ(AlertResponder::shown().size(), 1u);
        EXPECT_EQ(AlertResponder::shown()[0].messageText, "Agent support \u2014 on");
        EXPECT_NE(AlertResponder::shown()[0].informativeText.find("!  vorn helper  \u2014  " + c.reason), std::string::npos)
            << AlertResponder::shown()[0].informativeText;
        // The case that prints an array breaks only the answer; its status query succeeds and may
        // replace last(), so it is exempt here.
        if (c.statusFails) {
            EXPECT_EQ(delegate->agentSupport->last(), lastBefore) << "a failed status leaves last as it was";
        }
        // Drops this case's delegate and status item so the next startDesk() begins from nothing.
        delegate.reset();
        StatusBar::system().reset();
    }
}

// A helper flooding its standard error still answers; a hung one times out while the main loop keeps
// firing its timers, and the status dialog opens when the answer is in.
TEST_F(AgentSupportTest, FloodAndHangNeverBlockTheMainLoop) {
    useHelper(kHelper, 1.0);
    script(R"({"clients": [{"id": "c", "name": "Claude", "state": "registered"}]})", "{}", "0", "flood");
    startDesk();
    UserDefaults::standard().setBool(AgentSupport::consentKey, true);
    AlertResponder::queueButton("Close");
    delegate->agentSupport->action();
    ASSERT_TRUE(settle([&] { return !AlertResponder::shown().empty(); }));
    EXPECT_EQ(AlertResponder::shown()[0].messageText, "Agent support \u2014 on");
    EXPECT_EQ(AlertResponder::shown()[0].informativeText.substr(0, 23), "CONNECTED        Claude");

    // The status scripted now would be empty, but the hang keeps it from arriving; last() still
    // holds the client from the flooded query above.
    script("{}", "{}", "0", "hang");
    AlertResponder::reset();
    AlertResponder::queueButton("Close");
    int ticks = 0;
    // The period equals the clock step of each poll below, so ticks roughly counts the polls made
    // during the helper's one-second timeout; more than ten shows the loop kept running.
    uint64_t timer = loop.every(0.01, [&] { ++ticks; });
    delegate->agentSupport->action();
    EXPECT_TRUE(AlertResponder::shown().empty()) << "the dialog waits for the helper, the call returns at once";
    // The manual clock moves only when told: each poll advances it a little, so the timer fires while
    // the helper hangs on its own thread.
    ASSERT_TRUE(test::eventually([&] { return !AlertResponder::shown().empty(); }, 15, [&] {
        loop.advance(0.01);
        loop.runOnce(0.005);
    }));
    // The callback holds a reference to the local ticks, so the timer must not outlive this test
    // body.
    loop.cancel(timer);
    EXPECT_GT(ticks, 10);
    // The dialog describes the query that just failed, not the older status that last() still
    // keeps.
    EXPECT_EQ(AlertResponder::shown()[0].informativeText.substr(0, 35), "No AI agent apps found on this Mac.");
    EXPECT_EQ(delegate->agentSupport->last()["clients"][0]["name"], "Claude") << "a status that timed out leaves last as it was";
}

// The helper built with the program: turning support on links the `vorn` command into the private
// home and succeeds, saying that agent apps are not connected; turning it off takes the link away;
// a file of another program's in the link's place is left alone and reported as the failure it is.
TEST_F(AgentSupportTest, TheBuiltHelperConnectsTheVornCommandAndSaysWhatItCannot) {
    useHelper(std::string(VORN_BIN_DIR) + "/../Helpers/vorn");
    const std::string link = home / ".local/bin/vorn";
    startDesk();
    AlertResponder::queueButton("OK");
    delegate->agentSupport->set(true, true);
    ASSERT_TRUE(settle([&] { return logged("agents: on"); }, 15));
    // The newline directly after "on" rules out the "with failures" variant, which the wait above
    // would also accept. The "not connected" row checked below therefore does not count as a
    // failure.
    EXPECT_TRUE(logged(" I agents: on\n")) << log();
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    const std::string said = AlertResponder::shown()[0].informativeText;
    EXPECT_NE(said.find("\u2713  vorn command  \u2014  linked " + link + " to "), std::string::npos) << said;
    EXPECT_NE(said.find("!  agent apps  \u2014  not connected: this build has no MCP server"), std::string::npos) << said;
    std::error_code error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Follows the link and compares the files themselves, so the unnormalised "/../" in the path
    // does not matter. The error_code overload returns false on failure instead of throwing.
    EXPECT_TRUE(std::filesystem::equivalent(link, std::string(VORN_BIN_DIR) + "/../Helpers/vorn", error));
    EXPECT_EQ(delegate->agentSupport->last()["cli_link"]["state"], "linked") << delegate->agentSupport->last().dump();

    AlertResponder::reset();
    AlertResponder::queueButton("OK");
    delegate->agentSupport->set(false, true);
    ASSERT_TRUE(settle([&] { return logged("agents: off"); }, 15));
    EXPECT_FALSE(logged("with failures")) << log();
    // symlink_status() does not follow the link, so even a dangling link left behind would fail
    // this check.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

    // Someone else's program in its place: never replaced, and the choice reports the failure.
    ASSERT_TRUE(writeFileAtomically(link, "#!/bin/sh\n"));
    AlertResponder::reset();
    AlertResponder::queueButton("OK");
    delegate->agentSupport->set(true, false);
    // Waits for the whole failure line because the log still holds the plain "agents: on" from the
    // first step.
    ASSERT_TRUE(settle([&] { return logged(" I agents: on \u2014 with failures\n"); }, 15)) << log();
    EXPECT_EQ(readWholeFile(link).value_or(""), "#!/bin/sh\n");
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    EXPECT_NE(AlertResponder::shown()[0].informativeText.find("!  vorn command  \u2014  " + link + " is another program's: left alone"),
              std::string::npos)
        << AlertResponder::shown()[0].informativeText;
}

}  // namespace
}  // namespace vorn
