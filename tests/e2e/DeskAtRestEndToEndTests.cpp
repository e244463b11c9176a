// What the desk still notices while it rests: a lane whose holder dies hard while the desk runs is
// offered for recovery.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "support/ProjectFolders.h"
#include "support/TestSupport.h"
#include "e2e/RecordedSessionsEnd.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

TEST(DeskAtRestEndToEnd, ALaneWhoseHolderDiesWhileTheDeskRunsIsOffered) {
    test::TempDir home{"vorn-rest"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    test::ScopedEnv claude("QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude");
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    test::RecordedSessionsEnd holders{{sessions}};
    test::ProjectFolders projectsDir;
    const std::string project = projectsDir.path() + "/lanes";
    ASSERT_TRUE(Paths::makeDirectories(project));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    // The desk has read the holder's records once: nothing lost yet.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("/vorn-zire answers (0 row(s))") != std::string::npos; }, 30))
        << vorn.log();

    test::HolderProcess lane(sessions, "1a2e0002", {"--id", "1a2e0002", "--agent", "claude", "--crew", "LANES", "--cwd", project});
    auto vendorPid = [&] {
        const json record = lane.record();
        return record.is_object() ? record.value("pid", 0) : 0;
    };
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(lane.path("sock")) && vendorPid() > 1; }));
    const int vendor = vendorPid();
    ::kill(lane.pid(), SIGKILL);
    ASSERT_TRUE(lane.wait_exit());
    ::kill(vendor, SIGKILL);

    // Offered within the half minute between two looks at the records (and the ledger's 5 s tick).
    std::string offered;
    EXPECT_TRUE(test::eventually([&] {
        offered = test::run_program(test::kVornHelper, {"sessions"}, {}).out;
        return offered.find("zire:1a2e0002") != std::string::npos;
    }, 45)) << offered << vorn.log();
}

}  // namespace
}  // namespace vorn
