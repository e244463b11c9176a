// Agents in real terminal programs with remote control: a pane of a private tmux server, and a kitty
// window on a private virtual X display with its control socket. Each is found as its host by walking
// up from the agent through the process table, then read, typed into and closed with the program's
// remote-control command lines. A kitty without its socket is found as a program that cannot be
// driven.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/system/ProcessTable.h"
#include "VornCore/agents/AgentHost.h"
#include "VornCore/agents/TerminalCommands.h"
#include "e2e/TmuxPane.h"
#include "support/TestSupport.h"
#include "x11/XvfbServer.h"

namespace vorn {
namespace {

// A stand-in agent that writes its pid to `pidFile` and answers each line it reads.
std::string agentScript(const std::string& pidFile) {
    return "echo $$ > " + pidFile + "; exec /bin/sh -c 'while IFS= read -r l; do printf \"answer: %s\\n\" \"$l\"; done'";
}

// The process facts of this machine, as the desk reads them (no holder sessions here).
AgentHost findHost(int32_t pid) {
    AgentHost::ProcessFacts facts{
        [](int32_t) -> std::optional<std::string> { return std::nullopt; },
        [](int32_t p) { auto f = ProcessTable::facts(p); return f ? f->controllingTTY : std::nullopt; },
        [](int32_t p) { auto f = ProcessTable::facts(p); return f ? int32_t(f->parent) : 1; },
        [](int32_t p) { return ProcessTable::executablePath(p); },
        [](int32_t p, const std::string& name) { return ProcessTable::environmentVariable(p, name); },
    };
    return AgentHost::find(pid, std::nullopt, facts);
}

// Runs an operation's command lines in order, as the desk does, and reads the answer.
std::string operate(const AgentHost& host, TerminalCommands::Operation what, const std::optional<TerminalCommands::Steps>& steps) {
    if (!steps) return "read-only";
    TerminalCommands::Outcome outcome;
    for (const auto& step : *steps) {
        // The pause between typing and Return is part of the operation itself.
        if (step.pauseBefore > 0) std::this_thread::sleep_for(std::chrono::duration<double>(step.pauseBefore));
        ProcessSpec spec;
        spec.argv = step.argv;
        spec.standardInput = step.input;
        spec.extraEnvironment = step.environment;
        spec.timeoutSeconds = 8 * test::timeScale();
        auto r = ChildProcess::runSync(spec);
        outcome = {r.launched, r.timedOut, r.signal ? -1 : r.exitCode, r.standardOutput};
        if (!r.succeeded()) break;
    }
    return TerminalCommands::answer(host, what, outcome);
}

struct TerminalProgramTest : ::testing::Test {
    using Op = TerminalCommands::Operation;
    std::string screen(const AgentHost& host) { return operate(host, Op::screen, TerminalCommands::screen(host)); }
    std::string send(const AgentHost& host, const std::string& line) {
        return operate(host, Op::line, TerminalCommands::line(host, line));
    }
    bool screenShows(const AgentHost& host, const std::string& text) {
        return test::eventually([&] { return screen(host).find(text) != std::string::npos; }, 15,
                                [] { ::poll(nullptr, 0, 20); });
    }
    int32_t agentPid() {
        int32_t pid = 0;
        test::eventually([&] {
            pid = std::atoi(readWholeFile(pidFile).value_or("0").c_str());
            return pid > 1;
        }, 30);
        return pid;
    }

    // What every program with remote control must do for the agent tab: a line, keys, closing, and
    // the answers once the pane is gone (`goneWord`).
    void drive(const AgentHost& host, int32_t pid, const std::string& goneWord) {
        // A line that looks like options, key names or escapes is typed as it is, then submitted.
        const std::string line = "-l Enter \\n \"quoted\" $HOME";
        EXPECT_EQ(send(host, line), "ok");
        EXPECT_TRUE(screenShows(host, "answer: " + line)) << screen(host);
        // Keys are bytes: text, then a carriage return that the terminal turns into the end of the line.
        EXPECT_EQ(operate(host, Op::keys, TerminalCommands::keys(host, {'k', 'e', 'y', '\r'})), "ok");
        EXPECT_TRUE(screenShows(host, "answer: key")) << screen(host);

        EXPECT_EQ(operate(host, Op::close, TerminalCommands::close(host)), "ok");
        EXPECT_TRUE(test::eventually([&] { return ::kill(pid, 0) != 0; }, 15, [] { ::poll(nullptr, 0, 20); }));
        EXPECT_TRUE(test::eventually([&] { return send(host, "late") != "ok"; }, 15));
        EXPECT_EQ(send(host, "late"), goneWord);
        EXPECT_EQ(screen(host), "");
    }

    test::TempDir dir{"vorn-terms"};
    std::string pidFile = dir.path() + "/agent.pid";
    test::ScopedEnv notNested{"TMUX", std::nullopt};
};

TEST_F(TerminalProgramTest, AgentInTmux) {
    test::TmuxPane pane(agentScript(pidFile));
    ASSERT_TRUE(pane.started());
    const int32_t pid = agentPid();
    ASSERT_GT(pid, 1);
    const AgentHost host = findHost(pid);
    EXPECT_EQ(host, AgentHost::tmux(pane.format("#{pane_tty}"), pane.format("#{socket_path}"), pane.format("#{pane_id}")));
    drive(host, pid, "no pane");
}

TEST_F(TerminalProgramTest, AgentInKitty) {
    ASSERT_TRUE(test::XvfbServer::available());
    test::XvfbServer x;
    ASSERT_TRUE(x.ok());
    const std::string socket = "unix:" + dir.path() + "/kitty.sock";
    auto kitty = x.start({"/usr/bin/kitty", "--config", "NONE", "-o", "allow_remote_control=yes", "--listen-on", socket,
                          "/bin/sh", "-c", agentScript(pidFile)});
    const int32_t pid = agentPid();
    ASSERT_GT(pid, 1);
    const AgentHost host = findHost(pid);
    ASSERT_EQ(host.kind, AgentHost::Kind::kitty) << host.text;
    EXPECT_EQ(host.socket, socket);
    EXPECT_EQ(host.pane, "1");
    EXPECT_EQ(host.text, ProcessTable::facts(pid)->controllingTTY);
    // The only window closed, kitty itself ends: its socket answers nothing any more.
    drive(host, pid, "no window");
}

TEST_F(TerminalProgramTest, KittyWithoutRemoteControlIsNamed) {
    ASSERT_TRUE(test::XvfbServer::available());
    test::XvfbServer x;
    ASSERT_TRUE(x.ok());
    auto kitty = x.start({"/usr/bin/kitty", "--config", "NONE", "/bin/sh", "-c", agentScript(pidFile)});
    const int32_t pid = agentPid();
    ASSERT_GT(pid, 1);
    const AgentHost host = findHost(pid);
    EXPECT_EQ(host, AgentHost::other("kitty"));
    EXPECT_EQ(send(host, "x"), "read-only");
}

TEST_F(TerminalProgramTest, ATmuxThatIsNotThere) {
    test::ScopedEnv path{"PATH", dir.path()};
    EXPECT_EQ(send(AgentHost::tmux("/dev/pts/9", dir.path() + "/sock", "%1"), "x"), "tmux not found");
}

}  // namespace
}  // namespace vorn
