/*
 * Runs small real programs through ChildProcess and checks the result: launch, exit code or
 * signal, output and error text. Each test fills a ProcessSpec and passes it to the blocking
 * `runSync`, except one that uses `run` and turns a RunLoop until the result arrives. The first
 * tests use pipes, where output and error stay apart; the last three use a pseudo-terminal, where
 * both arrive as one stream. Long sleeps stand in for processes that would hold a run open.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>

#include "Platform/core/ChildProcess.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

TEST(ChildProcess, CapturesOutputErrorAndExitStatus) {
    ProcessSpec spec;
    // Each channel gets its own text and the exit code is not 0, so a mix-up shows, and a launched
    // run still counts as not succeeded.
    spec.argv = {"/bin/sh", "-c", "printf out; printf err >&2; exit 3"};
    auto r = ChildProcess::runSync(spec);
    EXPECT_TRUE(r.launched);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.standardOutput, "out");
    EXPECT_EQ(r.standardError, "err");
    EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, ArgumentsAreNeverInterpretedByAShell) {
    ProcessSpec spec;
    // `printf` reuses its format for each argument left over, so every argument comes back
    // followed by a bar and a split or expanded one would show.
    spec.argv = {"printf", "%s|", "a b", "$(echo x)", ";rm -rf /"};
    auto r = ChildProcess::runSync(spec);
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.standardOutput, "a b|$(echo x)|;rm -rf /|");
}

TEST(ChildProcess, EnvironmentWorkingFolderAndInput) {
    test::TempDir dir;
    ProcessSpec spec;
    spec.argv = {"/bin/sh", "-c", "echo \"$GREETING\"; pwd; cat; echo; echo \"${HOME:-unset}\""};
    // This replaces the inherited environment, which is why HOME prints as unset; GREETING is
    // added on top of it.
    spec.environment = std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}};
    spec.extraEnvironment = {{"GREETING", "hello"}};
    spec.workingDirectory = dir.path();
    // `cat` sends the input back while it is still being written, so writing all of it before
    // reading any output would block both sides.
    spec.standardInput = std::string(200000, 'z');  // larger than a pipe buffer
    auto r = ChildProcess::runSync(spec);
    ASSERT_TRUE(r.succeeded()) << r.error << r.standardError;
    std::string expected = "hello\n" + dir.path() + "\n" + std::string(200000, 'z') + "\nunset\n";
    EXPECT_EQ(r.standardOutput, expected);
}

TEST(ChildProcess, TimeOutKillsTheChildAndItsChildren) {
    ProcessSpec spec;
    // The grandchild holds the output pipe open; the time-out must still end the run.
    spec.argv = {"/bin/sh", "-c", "sleep 30 & sleep 30; echo never"};
    spec.timeoutSeconds = 0.2;
    auto start = std::chrono::steady_clock::now();
    auto r = ChildProcess::runSync(spec);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(r.standardOutput, "");
    // Far above the 0.2 s limit for a slow machine, yet below the 30 s that waiting for the sleeps
    // would take.
    EXPECT_LT(took, 10.0);
}

TEST(ChildProcess, ExitedChildWithABackgroundGrandchildDoesNotHang) {
    ProcessSpec spec;
    // The background sleep inherits the output pipe, so waiting for its end of file would take 30
    // s. Its pid goes to the error stream for the test to read.
    spec.argv = {"/bin/sh", "-c", "sleep 30 & echo $! >&2; echo started"};
    auto r = ChildProcess::runSync(spec);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, "started\n");
    // The grandchild outlives the run by design; the test ends it.
    if (const int grandchild = std::atoi(r.standardError.c_str()); grandchild > 0) ::kill(grandchild, SIGKILL);
}

TEST(ChildProcess, MissingProgramIsAClearFailure) {
    ProcessSpec spec;
    spec.argv = {"/nonexistent/program"};
    auto r = ChildProcess::runSync(spec);
    EXPECT_FALSE(r.launched);
    EXPECT_NE(r.error.find("/nonexistent/program"), std::string::npos);
    // With no program named at all, the run also reports a failed launch.
    ProcessSpec empty;
    EXPECT_FALSE(ChildProcess::runSync(empty).launched);
}

TEST(ChildProcess, AsyncRunDeliversTheResultOnTheLoop) {
    RunLoop loop;
    std::optional<ProcessResult> result;
    ProcessSpec spec;
    spec.argv = {"/bin/echo", "async"};
    ChildProcess::run(spec, [&](ProcessResult r) { result = std::move(r); }, loop);
    // The last argument turns the loop between checks; without it the callback would have no turn
    // to run in.
    EXPECT_TRUE(test::eventually([&] { return result.has_value(); }, 10.0, [&] { loop.runOnce(0.05); }));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->standardOutput, "async\n");
}

TEST(ChildProcess, OnAPseudoTerminalTheChildSeesATerminalOfTheGivenSize) {
    ProcessSpec spec;
    spec.argv = {"/bin/sh", "-c", "test -t 0 && test -t 1 && test -t 2 && echo tty; stty size; echo err >&2"};
    // Columns come first here, while `stty size` prints rows first: {100, 30} reads back as "30
    // 100".
    spec.pseudoTerminal = TerminalSize{100, 30};
    auto r = ChildProcess::runSync(spec);
    ASSERT_TRUE(r.succeeded()) << r.error << r.standardOutput;
    // One terminal carries output and error, with the terminal's own line endings.
    EXPECT_EQ(r.standardOutput, "tty\r\n30 100\r\nerr\r\n");
    EXPECT_EQ(r.standardError, "");
}

TEST(ChildProcess, OnAPseudoTerminalTheChildLeadsASessionAndReadsTypedInput) {
    ProcessSpec spec;
    // The session leader's session id is its own pid; the typed line comes back through `read`.
    spec.argv = {"/bin/sh", "-c", "read line; echo \"got $line\"; test \"$(ps -o sid= -p $$ | tr -d ' ')\" = $$ && echo leader"};
    spec.pseudoTerminal = TerminalSize{};
    spec.standardInput = "typed\n";
    // Ends the run if the typed line never reaches `read`, which would otherwise wait for ever.
    spec.timeoutSeconds = 20;
    auto r = ChildProcess::runSync(spec);
    ASSERT_TRUE(r.succeeded()) << r.error << r.standardOutput;
    // Searched for rather than compared whole, because the terminal may echo the typed line into
    // the same output.
    EXPECT_NE(r.standardOutput.find("got typed\r\n"), std::string::npos) << r.standardOutput;
    EXPECT_NE(r.standardOutput.find("leader\r\n"), std::string::npos) << r.standardOutput;
}

TEST(ChildProcess, ATimeOutOnAPseudoTerminalEndsTheSession) {
    ProcessSpec spec;
    spec.argv = {"/bin/sh", "-c", "sleep 30 & sleep 30"};
    spec.pseudoTerminal = TerminalSize{};
    spec.timeoutSeconds = 0.2;
    auto r = ChildProcess::runSync(spec);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
}

}  // namespace
}  // namespace vorn
