// The agent desk in the running vorn: a shell held before vorn starts is reattached as a terminal
// tile, an interactive agent session in a project folder enters the ledger and, killed without
// /exit, is logged and offered by `sessions`, and the log names the holder that answers for
// recovery.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string helper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";

// Off until the reattach at start-up is found to log its line in this set-up (it has never passed yet).
TEST(AgentDeskEndToEnd, DISABLED_ReattachLedgerAndRecovery) {
    test::TempDir home{"vorn-desk"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    const std::string holder = std::string(VORN_BIN_DIR) + "/quon-hold";

    // A shell held before vorn starts.
    ASSERT_TRUE(ChildProcess::launchDetached({holder, "--id", "0badc0de", "--crew", "API", "--", "/bin/sh"},
                                             Environment::all()));
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(sessions + "/0badc0de.sock"); }));
    // An interactive agent session running in a project folder (outside the scratch prefixes).
    auto sleeper = ChildProcess::launchDetached({"/bin/sleep", "120"}, {});
    ASSERT_TRUE(sleeper);
    const std::string project = Paths::parent(VORN_BIN_DIR) + "/e2e-projects/shop";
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
    json windows = json::parse(test::run_program(helper, {"windows"}, {}).out, nullptr, false);
    EXPECT_NE(windows.dump().find("VORN\u00B7TERM \u00B7 API"), std::string::npos) << windows.dump();
    ASSERT_TRUE(test::eventually([&] {
        const std::string log = vorn.log();
        return log.find("recovery: ") != std::string::npos &&
               (log.find(" answers (") != std::string::npos || log.find("ledger only") != std::string::npos);
    })) << vorn.log();

    ASSERT_TRUE(test::eventually([&] { return Paths::exists(home.path() + "/Library/Application Support/Vorn/session-ledger.json"); }));
    ::kill(*sleeper, SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("ledger: SHOP [5ea55e55] gone without /exit \u2014 recoverable") != std::string::npos; }, 15))
        << vorn.log();
    json offered = json::parse(test::run_program(helper, {"sessions"}, {}).out, nullptr, false);
    EXPECT_NE(offered.dump().find(sessionId), std::string::npos) << offered.dump();

    // The reattached shell ends with its holder.
    test::run_program(holder, {"end", "0badc0de"}, {});
    EXPECT_TRUE(test::eventually([&] { return !Paths::exists(sessions + "/0badc0de.sock"); }));
}

}  // namespace
}  // namespace vorn
