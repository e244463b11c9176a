// The agent desk in the running vorn: a shell held before vorn starts is reattached as a terminal
// tile and closing its window ends it; a lane whose holder died hard is offered by the holder (the
// log names the holder that answers) and `term resume` brings it back through the holder; an
// interactive agent session in a project folder enters the ledger and, killed without /exit, is
// logged and offered by `sessions`.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "support/ProjectFolders.h"
#include "support/SessionHolderProcess.h"
#include "support/TestSupport.h"
#include "e2e/RecordedSessionsEnd.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

TEST(AgentDeskEndToEnd, ReattachLedgerAndRecovery) {
    test::TempDir home{"vorn-desk"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    test::ScopedEnv claude("QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude");
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    const std::string holder = std::string(VORN_BIN_DIR) + "/quon-hold";
    test::RecordedSessionsEnd holders{{sessions}};
    // Project folders outside the scratch prefixes, or neither witness offers their sessions.
    test::ProjectFolders projectsDir;
    const std::string projects = projectsDir.path();
    const std::string project = projects + "/shop";
    const std::string laneProject = projects + "/lanes";
    ASSERT_TRUE(Paths::makeDirectories(project) && Paths::makeDirectories(laneProject));

    // A shell held before vorn starts.
    ASSERT_TRUE(ChildProcess::launchDetached({holder, "--id", "0badc0de", "--crew", "API", "--", "/bin/sh"},
                                             Environment::all()));
    // Its record comes once the holder has given up waiting for a first viewer and runs the shell.
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(sessions + "/0badc0de.json"); }));
    // A structured lane whose holder dies hard before vorn starts: the holder lists it as lost.
    {
        test::HolderProcess lane(sessions, "1a2e0001", {"--id", "1a2e0001", "--agent", "claude", "--crew", "LANES", "--cwd", laneProject});
        auto vendorPid = [&] {
            const json record = lane.record();
            return record.is_object() ? record.value("pid", 0) : 0;
        };
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(lane.path("sock")) && vendorPid() > 1; }));
        const int vendor = vendorPid();
        ::kill(lane.pid(), SIGKILL);
        ASSERT_TRUE(lane.wait_exit());
        ::kill(vendor, SIGKILL);
    }
    ASSERT_TRUE(test::eventually([&] {
        return test::run_program(holder, {"list", "--recoverable", "--json"}, {}).out.find("1a2e0001") != std::string::npos;
    }));
    // An interactive agent session running in a project folder.
    auto sleeper = ChildProcess::launchDetached({"/bin/sleep", "120"}, {});
    ASSERT_TRUE(sleeper);
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/.claude/sessions"));
    const std::string sessionId = "5ea55e55-1111-4222-8333-444455556666";
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.claude/sessions/" + std::to_string(*sleeper) + ".json",
                                    json{{"pid", *sleeper}, {"sessionId", sessionId}, {"cwd", project},
                                         {"kind", "interactive"}, {"entrypoint", "cli"}}
                                        .dump()));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("term: reattached API [0badc0de] pid ") != std::string::npos; }))
        << vorn.log();
    // The reattached tile's window joins the desk's list on the next discovery pass.
    std::string windows;
    EXPECT_TRUE(test::eventually([&] {
        windows = test::run_program(test::kVornHelper, {"windows"}, {}).out;
        return windows.find("VORN\u00B7TERM \u00B7 API") != std::string::npos;
    })) << windows;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("recovery: ") != std::string::npos; })) << vorn.log();
    EXPECT_NE(vorn.log().find("/vorn-zire answers (1 row(s))"), std::string::npos) << vorn.log();

    // Closing the shell's window (clicked into focus, then the close-window key) ends its holder. The
    // desk may still be moving windows when the frame is read: a missed click is tried again.
    const std::string ended = "term: - API [0badc0de] ended (window closed)";
    for (int attempt = 0; attempt < 3 && vorn.log().find(ended) == std::string::npos; ++attempt) {
        std::optional<json> frame;
        for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "") == "VORN\u00B7TERM \u00B7 API") frame = w["frame"];
        ASSERT_TRUE(frame);
        const double x = (*frame)[0].get<double>() + (*frame)[2].get<double>() / 2;
        const double y = (*frame)[1].get<double>() + (*frame)[3].get<double>() / 2;
        ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x, y}}}).value("ok", false), true);
        ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "w"}, {"modifiers", {"ctrl", "alt", "cmd"}}}).value("ok", false), true);
        test::eventually([&] { return vorn.log().find(ended) != std::string::npos; }, 3);
    }
    EXPECT_NE(vorn.log().find(ended), std::string::npos) << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return test::run_program(holder, {"list"}, {}).out.find("0badc0de") == std::string::npos; }))
        << test::run_program(holder, {"list"}, {}).out;

    // The agent session killed without /exit is logged and offered.
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(home.path() + "/Library/Application Support/Vorn/session-ledger.json"); }));
    ::kill(*sleeper, SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("ledger: SHOP [5ea55e55] gone without /exit \u2014 recoverable") != std::string::npos; }, 15))
        << vorn.log();
    json offered = json::parse(test::run_program(test::kVornHelper, {"sessions"}, {}).out, nullptr, false);
    EXPECT_NE(offered.dump().find(sessionId), std::string::npos) << offered.dump();
    EXPECT_NE(offered.dump().find("zire:1a2e0001"), std::string::npos) << offered.dump();

    // The lost lane comes back through the holder under a new id.
    auto resumed = test::run_program(test::kVornHelper, {"term", "resume", "zire:1a2e0001"}, {});
    EXPECT_EQ(resumed.code, 0) << resumed.out << resumed.err;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("recover: LANES [holder 1a2e0001]") != std::string::npos; }, 15))
        << vorn.log();
    EXPECT_NE(vorn.log().find("recovered(newId: "), std::string::npos) << vorn.log();
}

// A lane whose record carries an older holder's boot time that a step of the wall clock has moved
// while its holder runs on: the desk never offers it as lost in a restart, while a lane whose holder
// truly died beside it is offered.
TEST(AgentDeskEndToEnd, ARunningHolderIsNotOfferedAsLostWhenItsBootMarkDiffers) {
    test::TempDir home{"vorn-desk"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    test::ProjectFolders projectsDir;
    const std::string project = projectsDir.path() + "/shop";
    ASSERT_TRUE(Paths::makeDirectories(project) && Paths::makeDirectories(sessions));
    test::SessionHolderProcess running("5afe0001");
    ASSERT_TRUE(running.ready());
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto lane = [&](const std::string& id, pid_t holder, const std::string& conversation) {
        const json record = {{"agent_session_id", conversation}, {"boot_id", "boottime:1.000000"},
                             {"command", {"claude"}}, {"crew", "SHOP"}, {"cwd", project},
                             {"holder", "quon-hold 0.1.0+b44d25cb6"}, {"holder_pid", holder}, {"id", id},
                             {"lane", "agent"}, {"last_seen", now - 60}, {"source", "claude"}, {"state", "idle"}};
        return writeFileAtomically(sessions + "/" + id + ".json", record.dump());
    };
    ASSERT_TRUE(lane("5afe0001", running.pid(), "5afe5afe-1111-4222-8333-444455556666"));
    ASSERT_TRUE(lane("10570001", gone, "10571057-1111-4222-8333-444455556666"));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("recovery: ") != std::string::npos; }, 30)) << vorn.log();
    EXPECT_NE(vorn.log().find("/vorn-zire answers (1 row(s))"), std::string::npos) << vorn.log();
    std::string offered;
    ASSERT_TRUE(test::eventually([&] {
        offered = test::run_program(test::kVornHelper, {"sessions"}, {}).out;
        return offered.find("zire:10570001") != std::string::npos;
    }, 30)) << offered << vorn.log();
    EXPECT_EQ(offered.find("zire:5afe0001"), std::string::npos) << offered;
    EXPECT_EQ(offered.find("5afe5afe"), std::string::npos) << offered;
}

}  // namespace
}  // namespace vorn
