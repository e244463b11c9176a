// The main of every test program. Before any test runs the program gets its private home (see
// PrivateRun); started by a test in a role of its own (see ChildRole), it plays that role instead of
// running the tests; when the tests are done, a process one of them started and left running fails the
// program, named, after it is ended; then the private folder goes.
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ChildRole.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"

namespace {

vorn::test::PrivateRun* privateRun = nullptr;

// Every test program is built with this main (VORN_TEST_PROGRAM names its suite after the program),
// so these two hold for all of them.
TEST(VORN_TEST_PROGRAM, RunsInAPrivateHomeFromItsFirstTest) {
    ASSERT_NE(privateRun, nullptr);
    const std::string root = privateRun->root();
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR", "VORN_SESSIONS_DIR", vorn::test::kTestProcessMarker}) {
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(std::string(value).rfind(root, 0), 0u) << name << "=" << value;
        EXPECT_NE(std::string(value), user->pw_dir) << name;
    }
}

TEST(VORN_TEST_PROGRAM, FindsWhatItsTestsStartedByTheirMark) {
    char sleep[] = "/bin/sleep", seconds[] = "30";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ), 0);
    auto marked = [&] {
        for (int pid : vorn::test::processesMarked(vorn::test::kTestProcessMarker, privateRun->root()))
            if (pid == child) return true;
        return false;
    };
    // Until the child has run exec its environment may not be readable yet: a loaded machine shows that.
    EXPECT_TRUE(vorn::test::eventually(marked));
    EXPECT_TRUE(vorn::test::eventually([&] {
        return vorn::test::describeProcess(child).find("/bin/sleep 30") != std::string::npos;
    }));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(marked()) << "a reaped child is no longer there";
}

// A death test's child in the thread-safe style is this program run anew: it stays in the run's
// private home rather than making one of its own that nobody removes.
TEST(VORN_TEST_PROGRAM, DeathTestChildrenStayInTheRunsPrivateHome) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string home = std::getenv("HOME");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "home=%s;\n", std::getenv("HOME"));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::HasSubstr("home=" + home + ";"));
    GTEST_FLAG_SET(death_test_style, style);
}

// A role runs in the program started anew, not in a fork: what this process set before does not
// reach it. It keeps the run's private home and gets its arguments; an unknown role is refused.
bool setInTheParent = false;
const bool exitWithRole = vorn::test::ChildRole::add("exit-with", [](const std::vector<std::string>& args) {
    if (setInTheParent) return 9;
    if (args.size() != 2 || std::getenv("HOME") != args[1]) return 8;
    return std::stoi(args[0]);
});

TEST(VORN_TEST_PROGRAM, AChildRoleRunsInTheProgramStartedAnew) {
    ASSERT_TRUE(exitWithRole);
    setInTheParent = true;
    struct Case {
        const char* role;
        std::vector<std::string> args;
        int code;
    };
    for (const Case& c : {Case{"exit-with", {"3", std::getenv("HOME")}, 3}, Case{"no-such-role", {}, 64}}) {
        SCOPED_TRACE(c.role);
        const pid_t child = vorn::test::ChildRole::start(c.role, c.args);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
    }
    setInTheParent = false;
}

// A program that ends without its own clearing leaves nothing: what its tests started is ended and
// the folders they made are removed. One that ends in order keeps what its tests left, for its scan
// and the suite's last step to name. The role is a whole test program of its own (its own private
// folder and watcher): it starts a process, makes a folder, tells where, and ends as asked.
const bool endsAsAskedRole = vorn::test::ChildRole::add("start-then-end", [](const std::vector<std::string>& args) {
    if (args.size() != 2) return 64;
    char sleep[] = "/bin/sleep", seconds[] = "300";
    char* argv[] = {sleep, seconds, nullptr};
    pid_t child = -1;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return 65;
    auto* folder = new vorn::test::TempDir("vorn-left");  // never removed by the role itself
    std::ofstream(args[1]) << child << "\n" << folder->path() << "\n" << std::getenv(vorn::test::kTestProcessMarker) << "\n";
    if (args[0] == "kill") vorn::test::ChildRole::dieBySignal(SIGKILL);
    if (args[0] == "segv") vorn::test::ChildRole::dieBySignal(SIGSEGV);
    if (args[0] == "exit") std::exit(3);
    return 0;
});

TEST(VORN_TEST_PROGRAM, WhatADeadProgramLeftIsEndedAndRemoved) {
    ASSERT_TRUE(endsAsAskedRole);
    struct Case {
        const char* how;
        bool cleared;
    };
    const vorn::test::TempDir here("vorn-ends");
    for (const Case& c : {Case{"kill", true}, Case{"segv", true}, Case{"exit", true}, Case{"return", false}}) {
        SCOPED_TRACE(c.how);
        const std::string report = here / (std::string(c.how) + ".report");
        pid_t program = -1;
        {
            // Without the mark the child is a test program of its own, not a part of this one.
            vorn::test::ScopedEnv unmarked(vorn::test::kTestProcessMarker, std::nullopt);
            program = vorn::test::ChildRole::start("start-then-end", {c.how, report});
        }
        ASSERT_GT(program, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(program, &status, 0), program);
        pid_t sleeper = -1;
        std::string folder, root;
        std::ifstream(report) >> sleeper >> folder >> root;
        ASSERT_GT(sleeper, 0);
        ASSERT_FALSE(folder.empty());
        ASSERT_FALSE(root.empty());
        auto cleared = [&] {
            return !vorn::test::processRuns(sleeper) && !std::filesystem::exists(folder) && !std::filesystem::exists(root);
        };
        auto left = [&] {
            std::string what;
            if (vorn::test::processRuns(sleeper)) what += " the process it started (" + std::to_string(sleeper) + ")";
            if (std::filesystem::exists(folder)) what += " the folder " + folder;
            if (std::filesystem::exists(root)) what += " its private folder " + root;
            return what;
        };
        if (c.cleared) {
            EXPECT_TRUE(vorn::test::eventually(cleared)) << "status " << status << ", left:" << left();
        } else {
            EXPECT_TRUE(vorn::test::processRuns(sleeper));
            EXPECT_TRUE(std::filesystem::exists(folder));
        }
        if (vorn::test::processRuns(sleeper) && vorn::test::describeProcess(sleeper).find("/bin/sleep 300") != std::string::npos)
            ::kill(sleeper, SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        std::filesystem::remove_all(root, ec);
    }
}

}  // namespace

int main(int argc, char** argv) {
    vorn::test::PrivateRun run;
    if (auto code = vorn::test::ChildRole::runIfAsked(argc, argv)) return *code;
    privateRun = &run;
    testing::InitGoogleMock(&argc, argv);
    // Should the private home outlive the program, the suite's last step names the tests it ran.
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "?";
    if (run.owned()) vorn::test::noteFolderMade(run.root(), program + " " + GTEST_FLAG_GET(filter));
    int code = RUN_ALL_TESTS();
    // A holder asked to end takes a moment to log it and go; anything still there after that was left.
    // The moment stretches with every other deadline on a slow or busy machine.
    const auto left = run.endStragglers(5.0 * vorn::test::timeScale());
    for (const auto& line : left) std::fprintf(stderr, "left running by the tests (now ended): %s\n", line.c_str());
    if (!left.empty()) code = 1;
    privateRun = nullptr;
    return code;
}
