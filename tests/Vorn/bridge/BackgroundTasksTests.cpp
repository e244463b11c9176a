// The background-task scan over real processes: a parent whose `sh -c` children carry the agent
// tool's wrapper in their argument vectors, with the clock and the table injected where it matters.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "Platform/core/ChildProcess.h"
#include "Vorn/bridge/BackgroundTasks.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A parent shell with three direct children: two wrapped background commands and a plain sleep.
class AgentWithChildren {
public:
    explicit AgentWithChildren(const test::TempDir& dir) {
        const std::string script = dir / "agent.sh";
        std::ofstream(script) << "sh -c \"sleep 60; : .claude/shell-snapshots/s.sh && eval 'npm run dev'\" &\n"
                                 "sh -c \"sleep 60; : .claude/shell-snapshots/s.sh && eval 'FOO=1; cd /w && make test'\" &\n"
                                 "sleep 60 &\n"
                                 "wait\n";
        auto launched = ChildProcess::launchDetached({"/bin/sh", script}, {{"PATH", "/usr/bin:/bin"}});
        pid = launched ? *launched : -1;
    }
    ~AgentWithChildren() {
        if (pid > 0) ::kill(-pid, SIGKILL);
    }
    pid_t pid = -1;
};

std::string commandLine(pid_t pid) {
    return test::readProcessFile(pid, "cmdline");
}

// Children that have run their own program: one just forked still carries the parent's argument
// vector (and one in the middle of its exec may show none), and a scan that read it then would class
// it by the wrong words.
size_t childCount(pid_t parent) {
    size_t n = 0;
    for (const auto& r : ProcessTable::records().value_or(std::vector<ProcessTable::Record>{})) {
        if (r.parent != parent) continue;
        const std::string line = commandLine(pid_t(r.pid));
        if (line.starts_with(std::string("sh\0-c\0", 6)) || line.starts_with(std::string("sleep\0", 6))) ++n;
    }
    return n;
}

TEST(BackgroundTaskScan, RealChildrenAreFoundClassedAndReused) {
    test::TempDir dir("vorn-bg");
    AgentWithChildren agent(dir);
    ASSERT_GT(agent.pid, 0);
    ASSERT_TRUE(test::eventually([&] { return childCount(agent.pid) == 3; }));
    double now = 100;
    BackgroundTasks scanner({nullptr, nullptr, [&] { return now; }});
    const int64_t lonely = ::getpid();  // the test runner: its children are not wrapped commands
    auto out = scanner.scan({agent.pid, lonely});
    ASSERT_EQ(out.size(), 2u);
    const auto& summary = out.at(agent.pid);
    EXPECT_TRUE(summary.known);
    ASSERT_EQ(summary.listen.size(), 1u);
    EXPECT_EQ(summary.listen[0].label, "npm run dev");
    ASSERT_EQ(summary.work.size(), 1u);
    EXPECT_EQ(summary.work[0].label, "make test");
    EXPECT_TRUE(out.at(lonely).known);
    EXPECT_TRUE(out.at(lonely).work.empty());
    const size_t reads = scanner.argumentReads();

    // Within 1.5 s the same set gets the same answer even after a task ended.
    ::kill(summary.work[0].pid, SIGKILL);
    now += 1.4;
    EXPECT_EQ(scanner.scan({agent.pid, lonely}), out);
    // Another caller's set is scanned afresh, and the first caller's children are not read again.
    auto other = scanner.scan({agent.pid});
    EXPECT_EQ(scanner.argumentReads(), reads);
    (void)other;
    now += 0.2;
    ASSERT_TRUE(test::eventually([&] { return scanner.scan({agent.pid, lonely}).at(agent.pid).work.empty() || (now += 2, false); }));
    // Alternating the two sets reads no argument vector again while the children live.
    const size_t settled = scanner.argumentReads();
    for (int i = 0; i < 4; ++i) {
        now += 2;
        scanner.scan({agent.pid});
        scanner.scan({agent.pid, lonely});
    }
    EXPECT_EQ(scanner.argumentReads(), settled);
}

TEST(BackgroundTaskScan, AReusedPidIsClassifiedAgainAndAnUnreadableTableIsUnknown) {
    std::vector<ProcessTable::Record> table{{500, 42, 7}};
    std::map<pid_t, std::string> argv{{500, "sh -c x .claude/shell-snapshots/a eval 'npm run dev'"}};
    bool readable = true;
    double now = 0;
    BackgroundTasks scanner({[&]() -> std::optional<std::vector<ProcessTable::Record>> {
                                 if (!readable) return std::nullopt;
                                 return table;
                             },
                             [&](pid_t pid) -> std::optional<std::string> { return argv.at(pid); },
                             [&] { return now; }});
    EXPECT_EQ(scanner.scan({42}).at(42).listen.size(), 1u);
    // The same pid, a later start: a different process, read and classed again.
    table = {{500, 42, 9}};
    argv[500] = "sh -c x .claude/shell-snapshots/a eval 'make'";
    now += 2;
    auto out = scanner.scan({42}).at(42);
    EXPECT_TRUE(out.listen.empty());
    ASSERT_EQ(out.work.size(), 1u);
    EXPECT_EQ(out.work[0].label, "make");

    readable = false;
    now += 2;
    auto unknown = scanner.scan({42, 43});
    EXPECT_FALSE(unknown.at(42).known);
    EXPECT_FALSE(unknown.at(43).known);
    EXPECT_TRUE(unknown.at(42).work.empty());
    // The failed read kept the last result: the next readable scan within 1.5 s of it is not reused.
    readable = true;
    EXPECT_TRUE(scanner.scan({42, 43}).at(42).known);
}

}  // namespace
}  // namespace vorn
