// Finding where agents run on this machine: the holder record of a child, the controlling terminal
// from the process table, and what a process without a known terminal application is.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/core/LiveChild.h"
#include "Platform/system/ProcessTable.h"
#include "Vorn/agents/AgentHosts.h"
#include "Vorn/agents/RemoteFixture.h"
#include "support/TestPaths.h"

namespace vorn {
namespace {

using nlohmann::json;
using test::AppHome;

// The newline marks the write as complete: the file may be seen empty or half written, and "12"
// must not be taken for "1234\n". Yields 0 when nothing usable comes in time, so callers assert a
// pid above 1 before they pass it to kill.
int32_t readPid(const std::string& path) {
    int32_t pid = 0;
    test::eventually([&] {
        auto text = readWholeFile(path).value_or("");
        if (text.find('\n') == std::string::npos) return false;
        pid = std::atoi(text.c_str());
        return pid > 0;
    }, 10, [] { ::poll(nullptr, 0, 10); });
    return pid;
}

TEST(AgentHosts, HolderChildAndItsTerminal) {
    AppHome home{"vorn-ah"};
    test::ScopedEnv shell{"SHELL", "/bin/sh"};
    const std::string out = home / "tty.txt";
    auto holder = test::startHolder(home, "0a1b2c3d",
                                    {"--crew", "T", "--", "/bin/sh", "-c", "tty > " + out + "; exec sleep 30"});
    auto first = test::HolderClient::connect(holder->path("sock"));
    ASSERT_TRUE(first);
    first->send_json({{"op", "hello"}, {"role", "owner"}});
    first->send_json({{"op", "resize"}, {"cols", 80}, {"rows", 24}});
    // The shell creates tty.txt empty before tty runs, so the wait is for the newline, not for the
    // file.
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(out).value_or("").find('\n') != std::string::npos; }, 10,
                                 [] { ::poll(nullptr, 0, 10); }));
    std::string tty = readWholeFile(out).value();
    // Drops the newline that tty prints, leaving the bare device path to compare.
    tty.pop_back();
    int32_t child = holder->record().value("pid", 0);
    // A record without a pid reads as 0 and stops the test here.
    ASSERT_GT(child, 1);
    EXPECT_EQ(AgentHosts::controllingTTY(child), tty);
    EXPECT_EQ(AgentHosts::holdingID(child), "0a1b2c3d");
    EXPECT_EQ(AgentHosts::find(child, std::nullopt), AgentHost::holder("0a1b2c3d"));
    EXPECT_EQ(AgentHosts::parent(child), holder->pid());
    EXPECT_EQ(AgentHosts::executablePath(holder->pid()), std::string(VORN_BIN_DIR) + "/quon-hold");

    // A record whose pid is text names no child.
    writeFileAtomically(home.sessions() + "/0000000f.json", json{{"pid", std::to_string(::getpid())}}.dump());
    // The process is alive and its number matches, so the JSON type has to be checked, not just
    // the digits.
    EXPECT_FALSE(AgentHosts::holdingID(::getpid()));
}

TEST(AgentHosts, ProcessesOutsideHolders) {
    AppHome home{"vorn-ah"};
    // A child of this test on a terminal of its own: no terminal application above it.
    const std::string pidFile = home / "pty.pid";
    ProcessSpec spec;
    // exec keeps the process id, so the number the shell echoes is also that of the sleep.
    spec.argv = {"/bin/sh", "-c", "echo $$ > " + pidFile + "; exec sleep 30"};
    spec.pseudoTerminal = TerminalSize{};
    spec.timeoutSeconds = 30;
    // runSync blocks until the child ends, hence the thread; spec is copied into it.
    std::thread runner([spec] { ChildProcess::runSync(spec); });
    int32_t onPty = readPid(pidFile);
    ASSERT_GT(onPty, 1);
    EXPECT_TRUE(AgentHosts::controllingTTY(onPty).value_or("").rfind("/dev/pts/", 0) == 0);
    auto found = AgentHosts::find(onPty, std::nullopt);
    EXPECT_EQ(found.kind, AgentHost::Kind::other);
    // With no terminal application above the child, the answer is the file name of this test
    // program, its parent: "/a/b/tests" would give "tests".
    EXPECT_EQ(found.text, ProcessTable::executablePath(::getpid()).substr(
                              ProcessTable::executablePath(::getpid()).rfind('/') + 1));
    ::kill(onPty, SIGKILL);
    // The kill has to come first, or this would wait out the sleep or the time limit.
    runner.join();

    // A process in a session of its own has no terminal.
    const std::string bare = home / "bare.pid";
    auto started = LiveChild::start({"/bin/sh", "-c", "setsid sleep 30 & echo $! > " + bare}, {}, nullptr);
    ASSERT_TRUE(started);
    int32_t noTTY = readPid(bare);
    ASSERT_GT(noTTY, 1);
    // The pid is written as soon as the job is forked, perhaps before setsid has run. Once the
    // executable is sleep, the new session exists.
    test::eventually([&] { return ProcessTable::executablePath(noTTY).find("sleep") != std::string::npos; });
    EXPECT_FALSE(AgentHosts::controllingTTY(noTTY));
    EXPECT_EQ(AgentHosts::find(noTTY, std::nullopt), AgentHost::other("no tty"));
    ::kill(noTTY, SIGKILL);
    // A process that does not exist is reported with parent 1.
    EXPECT_EQ(AgentHosts::parent(999999999), 1);
}

}  // namespace
}  // namespace vorn
