// Ending an agent session, on the manual clock, with real child processes as the agents.
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "Platform/core/RunLoop.h"
#include "Platform/system/AppleScript.h"
#include "Platform/system/ProcessTable.h"
#include "Platform/ui/Alert.h"
#include "Vorn/agents/SessionEnd.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/base/Log.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// A child process standing in for an agent; killed and reaped at the end.
struct Agent {
    explicit Agent(const std::string& script) {
        std::vector<std::string> args{"/bin/sh", "-c", script};
        // argv holds pointers into the strings of args, so args must be complete before this loop
        // and must outlive the spawn call.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its own process group, so that the children its script starts end with it.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv.data(), environ);
        ::posix_spawnattr_destroy(&attributes);
    }
    ~Agent() {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // A killed child stays a zombie until its parent, this test, reaps it, and kill with signal 0
    // still succeeds on a zombie. Without the second check an ended agent would seem to exist
    // until the destructor runs.
    bool exists() const { return ::kill(pid, 0) == 0 && !zombie(); }
    bool zombie() const {
        auto text = readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
        // The command name stands in parentheses and may itself contain spaces or parentheses, so
        // the last ")" marks its end. The state letter follows after one space: in "123 (sh) Z 1"
        // the parenthesis is at index 7 and the state at 9. An unreadable file gives an empty text
        // and so false.
        auto close = text.rfind(')');
        return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
    }
    pid_t pid = -1;
};

// A `sleep 30` that takes the process id `pid` (free by then), as the system may hand an ended
// process's id to a new one; -1 with errno set where ids cannot be chosen (not privileged).
pid_t sleeperWithPid(pid_t pid) {
    clone_args args{};
    // With SIGCHLD as the exit signal the child can be waited for like a forked one.
    args.exit_signal = SIGCHLD;
    // The kernel reads an array of wanted ids, one for each nested pid namespace; a size of 1 asks
    // for this id in the current namespace only. The call fails if the id is still in use, so the
    // old process must have been reaped first.
    args.set_tid = reinterpret_cast<uint64_t>(&pid);
    args.set_tid_size = 1;
    long got = ::syscall(SYS_clone3, &args, sizeof args);
    // No stack is given, so the child goes on from here on its own copy of memory, as after fork.
    // It leaves by _exit if exec fails, so that the exit handlers of the test program do not run
    // twice.
    if (got == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid_t(got);
}

// Runs SessionEnd on a loop whose manual clock moves only through advance(), while the child
// processes live in real time. Tests therefore wait with eventually() for a process to change and
// then advance the clock to let the next check see it. What the run reports is gathered by
// callbacks() in the vectors below.
struct SessionEndTest : ::testing::Test {
    void SetUp() override {
        Log::resetForTesting();
        RunLoop::setMain(&loop);
        AlertResponder::reset();
        AppleScript::reset();
    }
    void TearDown() override {
        // The loop is a member of this fixture, so the main pointer must be cleared before the
        // fixture is destroyed.
        RunLoop::setMain(nullptr);
        AlertResponder::reset();
        AppleScript::reset();
        Log::resetForTesting();
    }
    // The lambdas hold this fixture's address and may be called only while it lives. Tests that
    // watch the exit menu set exitMenu on the object they get back.
    SessionEnd::Callbacks callbacks() {
        return {
            nullptr,
            [this](const std::string& id, const std::string& text) { hails.push_back(id + " " + text); },
            [this](const std::string& id) { ended.push_back(id); },
            [this](const std::string& text) { statuses.push_back(text); },
            [this](bool ok) { completions.push_back(ok); },
        };
    }
    // Advances the clock in check-sized steps until `seconds` have passed.
    void advance(double seconds) {
        // Half-second steps let each check run at its own time instead of after one long jump. The
        // small tolerance keeps rounding from adding a step: 1.5 gives exactly three.
        for (double t = 0; t < seconds - 1e-9; t += 0.5) loop.advance(0.5);
    }
    std::string log() const { return readWholeFile(Log::url()).value_or(""); }

    test::TempDir home{"vorn-se"};
    test::ScopedEnv homeEnv{"HOME", home.path()};
    RunLoop loop{std::make_shared<ManualClock>()};
    std::vector<std::string> hails, ended, statuses;
    std::vector<bool> completions;
};

TEST_F(SessionEndTest, GoneAtTheFirstCheckEndsTheHolderOnce) {
    Agent agent("sleep 30");
    auto cb = callbacks();
    int menus = 0;
    cb.exitMenu = [&] { ++menus; };
    SessionEnd::run("alpha", agent.pid, AgentHost::holder("0a1b2c3d"), "idle", true, cb);
    EXPECT_EQ(statuses, std::vector<std::string>{"ENDING alpha…"});
    EXPECT_EQ(hails, std::vector<std::string>{"0a1b2c3d /exit"});
    ::kill(agent.pid, SIGKILL);
    // Waits in real time while the manual clock stands still, so ended must still be empty on the
    // next line although the process is gone.
    test::eventually([&] { return !agent.exists(); });
    EXPECT_TRUE(ended.empty());
    advance(0.5);
    EXPECT_EQ(ended, std::vector<std::string>{"0a1b2c3d"});
    // The agent is found gone at 0.5 s, before the first menu press, which comes at 1 s in the
    // next test.
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(statuses.back(), "ENDED alpha");
    EXPECT_NE(log().find("end: alpha (pid " + std::to_string(agent.pid) + ") — /exit, claude gone, tab: holder removed"),
              std::string::npos);
    // Goes well past the 10 s limit to show that no later check ends the holder or completes the
    // run a second time.
    advance(20);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(SessionEndTest, ExitMenuTimesAndNoForceWithoutAPerson) {
    Agent agent("sleep 30");
    auto cb = callbacks();
    std::vector<double> menuAt;
    double start = loop.now();
    cb.exitMenu = [&] { menuAt.push_back(loop.now() - start); };
    // The false argument says that no person is there to ask, so the time limit must end in a
    // warning and not in an alert.
    SessionEnd::run("beta", agent.pid, AgentHost::other("zsh"), "busy", false, cb);
    advance(12);
    // The first press comes after 1 s and the others follow every 1.5 s, the seventh falling on
    // the 10 s limit. The clock runs on to 12 s, so a press at 11.5 s would show up here.
    EXPECT_EQ(menuAt, (std::vector<double>{1.0, 2.5, 4.0, 5.5, 7.0, 8.5, 10.0}));
    EXPECT_TRUE(hails.empty());
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(statuses.back(), "beta DIDN'T EXIT · LEFT RUNNING");
    const std::string warning = "end: beta did not exit in 10 s — left running (no force without a person)";
    auto text = log();
    ASSERT_NE(text.find(warning), std::string::npos);
    // The first and last match are the same, so the warning was logged exactly once.
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_TRUE(agent.exists());
    EXPECT_TRUE(AlertResponder::shown().empty());
}

TEST_F(SessionEndTest, ForceEnd) {
    struct Case {
        const char* script;
        bool dies;
    };
    // The second script ignores TERM, and its sleeps inherit that, so it outlives the forced end
    // and covers the case where force does not work.
    for (const Case& c : {Case{"sleep 30", true}, Case{"trap '' TERM; sleep 30 & wait; sleep 30", false}}) {
        statuses.clear();
        completions.clear();
        Agent agent(c.script);
        ::poll(nullptr, 0, 100);  // let the shell set its trap
        AlertResponder::queueButton("Force End");
        SessionEnd::run("gamma", agent.pid, AgentHost::other("zsh"), "idle", true, callbacks());
        advance(10);
        ASSERT_EQ(AlertResponder::shown().size(), 1u);
        EXPECT_EQ(AlertResponder::shown()[0].messageText, "gamma didn't exit");
        EXPECT_EQ(AlertResponder::shown()[0].buttons, (std::vector<std::string>{"Force End", "Leave Running"}));
        // Pressing the button does not finish the run; the result is reported only after a later
        // check, reached by the 1.5 s below.
        EXPECT_TRUE(completions.empty());
        // For the script that dies this waits until the process is gone; for the stubborn one it
        // holds at once while the process runs.
        test::eventually([&] { return agent.exists() != c.dies; }, 3);
        advance(1.5);
        EXPECT_EQ(completions, std::vector<bool>{c.dies}) << c.script;
        EXPECT_EQ(statuses.back(), c.dies ? "ENDED gamma" : "gamma STILL RUNNING") << c.script;
        EXPECT_NE(log().find(c.dies ? "— forced, claude gone, tab: n/a" : "— forced, claude STILL ALIVE, tab: left open"),
                  std::string::npos);
        // Clears the shown alerts, so that the next case again counts exactly one.
        AlertResponder::reset();
    }
}

// The agent ends while the Force End alert stands and a new process takes its id: that process is
// neither signalled nor taken for the agent, and the run finishes as for an agent that is gone.
TEST_F(SessionEndTest, AReusedPidIsNeverSignalled) {
    // Started directly and not through Agent, because the alert handler must reap it itself to
    // free its id.
    std::vector<std::string> args{"/bin/sleep", "30"};
    std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
    pid_t agent = -1;
    ASSERT_EQ(::posix_spawn(&agent, "/bin/sleep", nullptr, nullptr, argv.data(), environ), 0);
    auto agentFacts = ProcessTable::facts(agent);
    ASSERT_TRUE(agentFacts);
    pid_t successor = -1;
    int cloneError = 0;
    // Runs while the alert is up, which puts the change of process between the time limit and the
    // forced end.
    AlertResponder::queue([&](Alert&) {
        ::kill(agent, SIGKILL);
        ::waitpid(agent, nullptr, 0);
        // Start times count clock ticks: the successor starts at least one tick later.
        test::eventually([&] {
            std::ifstream uptime("/proc/uptime");
            double seconds = 0;
            uptime >> seconds;
            // The start time is in ticks since boot, and uptime in seconds is turned into the same
            // unit. With 100 ticks a second and a start at 5000, the wait ends at about 50.02 s,
            // when the count reaches 5002.
            return uint64_t(seconds * double(::sysconf(_SC_CLK_TCK))) > agentFacts->startTime + 1;
        }, 2, [] { ::poll(nullptr, 0, 5); });
        successor = sleeperWithPid(agent);
        // Saved at once, since later calls may overwrite errno before the skip message uses it.
        cloneError = errno;
        // The first button is Force End, so the run goes on to the step that would signal the pid.
        return ModalResponse(ModalResponseValue::alertFirstButtonReturn);
    });
    SessionEnd::run("zeta", agent, AgentHost::holder("0a1b2c3d"), "busy", true, callbacks());
    advance(10);
    ASSERT_EQ(AlertResponder::shown().size(), 1u);
    // The agent is already killed and reaped here, so skipping leaves no child behind.
    if (successor < 0) {
        GTEST_SKIP() << "process ids cannot be chosen here: " << std::strerror(cloneError);
    }
    ASSERT_EQ(successor, agent);
    // Ends the successor even when an ASSERT below returns early from the test.
    struct Reap {
        pid_t pid;
        ~Reap() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reap{successor};
    advance(1.5);
    // Not signalled: still running, not a zombie.
    int status = 0;
    // With WNOHANG a result of 0 means the child has not ended; a killed one would give its pid.
    EXPECT_EQ(::waitpid(successor, &status, WNOHANG), 0) << "the successor ended: " << status;
    auto facts = ProcessTable::facts(successor);
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->zombie);
    // Same id but another start time: this is what tells the successor from the agent.
    EXPECT_NE(facts->startTime, agentFacts->startTime);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(ended, std::vector<std::string>{"0a1b2c3d"});
    EXPECT_NE(log().find("end: zeta (pid " + std::to_string(agent) + ") — forced, claude gone, tab: holder removed"),
              std::string::npos) << log();
}

TEST_F(SessionEndTest, LeaveRunningAndTerminalTabs) {
    Agent stays("sleep 30");
    AlertResponder::queueButton("Leave Running");
    SessionEnd::run("delta", stays.pid, AgentHost::other("zsh"), "idle", true, callbacks());
    advance(10);
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(statuses.back(), "delta LEFT RUNNING");
    EXPECT_TRUE(stays.exists());

    completions.clear();
    AppleScript::setResponder([](const std::string& source) -> AppleScript::Answer {
        // Only the script that closes the tab gets this answer; the one that types /exit gets
        // "ok". The text must then reach the log as the tab's result.
        if (source.find("close w") != std::string::npos) return {"shared window — tab left open", std::nullopt};
        return {"ok", std::nullopt};
    });
    Agent quits("sleep 30");
    SessionEnd::run("eps", quits.pid, AgentHost::terminal("/dev/ttys009"), "idle", true, callbacks());
    ::kill(quits.pid, SIGKILL);
    test::eventually([&] { return !quits.exists(); });
    advance(0.5);
    // The tab is closed through TerminalLink, so the test first waits for that to go idle and then
    // drains the loop before it looks at the completion.
    TerminalLink::waitIdle();
    loop.drain();
    EXPECT_EQ(completions, std::vector<bool>{true});
    auto scripts = AppleScript::scriptsRun();
    // One script sends /exit and one closes the tab. The delta run above adds none, as its host is
    // not a terminal.
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], *TerminalLink::script(AgentHost::terminal("/dev/ttys009"), "/exit"));
    EXPECT_NE(log().find("— /exit, claude gone, tab: shared window — tab left open"), std::string::npos);
}

}  // namespace
}  // namespace vorn
