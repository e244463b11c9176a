// One-shot holder verbs: the deadline bounds the reading too, children never inherit an agent's
// marks or a moved sessions folder, and scratch folders are told by their prefix.
#include <gtest/gtest.h>

#include <signal.h>

#include "Vorn/agents/HolderPrograms.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"

namespace vorn::test {
namespace {

struct HolderPrograms : AgentDeskHome {
    double deadline = vorn::HolderPrograms::deadline;
    HolderPrograms() { vorn::HolderPrograms::deadline = 1; }
    ~HolderPrograms() override { vorn::HolderPrograms::deadline = deadline; }
};

TEST_F(HolderPrograms, AVerbThatHangsReturnsAtTheDeadlineWithItsOutput) {
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"prints, then sleeps", "echo '[{\"id\":\"1\"}]'\nexec sleep 30\n"},
        {"ignores SIGTERM", "trap '' TERM\necho '[{\"id\":\"1\"}]'\nwhile :; do sleep 1; done\n"},
        // The grandchild leaves the verb's process group and keeps the pipe, as a holder that
        // `recover` starts does.
        {"a grandchild keeps the pipe", "echo '[{\"id\":\"1\"}]'\nsetsid sleep 30 &\necho $! > \"$0.grandchild\"\nexit 0\n"},
    };
    for (const auto& c : cases) {
        const std::string verb = script("verb.sh", c.body);
        const auto started = std::chrono::steady_clock::now();
        auto run = vorn::HolderPrograms::run(verb, {"list", "--recoverable", "--json"});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_LT(took, 5.0) << c.what;
        EXPECT_EQ(run.out, "[{\"id\":\"1\"}]\n") << c.what;
        // A grandchild outlives the verb by design; the test ends it.
        if (auto pid = readWholeFile(verb + ".grandchild"); pid && std::atoi(pid->c_str()) > 0)
            ::kill(std::atoi(pid->c_str()), SIGKILL);
    }
    // A program that cannot start: code -1, nothing read.
    auto missing = vorn::HolderPrograms::run(home / "nothing-here", {"list"});
    EXPECT_EQ(missing.code, -1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(vorn::HolderPrograms::run(script("ok.sh", "echo \"$@\"\nexit 3\n"), {"recover", "ab12", "--json"}).code, 3);
}

TEST_F(HolderPrograms, ChildrenNeverInheritAnAgentsMarksOrAMovedSessionsFolder) {
    ScopedEnv a{"CLAUDECODE", "1"}, b{"CLAUDE_CODE_ENTRYPOINT", "cli"}, c{"VORN_SESSIONS_DIR", "/somewhere/else"},
        d{"CLAUDE_CODE", "stays"}, e{"AI_AGENT", "claude"};
    auto run = vorn::HolderPrograms::run(script("env.sh", "env\n"), {});
    EXPECT_EQ(run.out.find("CLAUDECODE="), std::string::npos);
    EXPECT_EQ(run.out.find("CLAUDE_CODE_ENTRYPOINT="), std::string::npos);
    EXPECT_EQ(run.out.find("VORN_SESSIONS_DIR="), std::string::npos);
    EXPECT_NE(run.out.find("CLAUDE_CODE=stays"), std::string::npos);
    EXPECT_NE(run.out.find("AI_AGENT=claude"), std::string::npos) << "only lanes lose AI_AGENT";
}

TEST_F(HolderPrograms, ScratchFoldersByPrefix) {
    ScopedEnv tmp{"TMPDIR", "/var/tmp/me"};
    const std::pair<const char*, bool> cases[] = {
        {"/tmp/x", true},           {"/private/tmp/x", true},       {"/private/var/folders/ab/T/x", true},
        {"/var/folders/x", true},   {"/var/tmp/me/", true},         {"/var/tmp/me/project", true},
        {"/tmp", false},            {"/tmpdir/x", false},           {"/home/me/src", false},
    };
    for (auto [path, scratch] : cases) EXPECT_EQ(vorn::HolderPrograms::scratchFolder(path), scratch) << path;
}

TEST_F(HolderPrograms, TheLaneHolderIsTheFirstExecutableCandidate) {
    ScopedEnv lane{"VORN_LANE_HOLDER", home / "not-executable"};
    std::ofstream(home / "not-executable") << "x";
    // Beside the test program there is a holder build carrying the holder's mark, or none.
    const auto path = vorn::HolderPrograms::laneHolderPath();
    if (path) {
        EXPECT_NE(*path, home / "not-executable");
    }
    const std::string fake = script("quon", "exit 0\n");
    ScopedEnv set{"VORN_LANE_HOLDER", fake};
    EXPECT_EQ(vorn::HolderPrograms::laneHolderPath(), fake);
}

}  // namespace
}  // namespace vorn::test
