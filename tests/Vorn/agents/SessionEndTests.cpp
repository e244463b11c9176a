// Ending an agent session, on the manual clock, with real child processes as the agents.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "Platform/core/RunLoop.h"
#include "Platform/system/AppleScript.h"
#include "Platform/ui/Alert.h"
#include "Vorn/agents/SessionEnd.h"
#include "Vorn/agents/TerminalLink.h"
#include "Vorn/shell/Log.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

extern char** environ;

namespace vorn {
namespace {

// A child process standing in for an agent; killed and reaped at the end.
struct Agent {
    explicit Agent(const std::string& script) {
        std::vector<std::string> args{"/bin/sh", "-c", script};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
    }
    ~Agent() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    bool exists() const { return ::kill(pid, 0) == 0 && !zombie(); }
    bool zombie() const {
        auto text = readWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
        auto close = text.rfind(')');
        return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
    }
    pid_t pid = -1;
};

struct SessionEndTest : ::testing::Test {
    void SetUp() override {
        Log::resetForTesting();
        RunLoop::setMain(&loop);
        AlertResponder::reset();
        AppleScript::reset();
    }
    void TearDown() override {
        RunLoop::setMain(nullptr);
        AlertResponder::reset();
        AppleScript::reset();
        Log::resetForTesting();
    }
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
    test::eventually([&] { return !agent.exists(); });
    EXPECT_TRUE(ended.empty());
    advance(0.5);
    EXPECT_EQ(ended, std::vector<std::string>{"0a1b2c3d"});
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(statuses.back(), "ENDED alpha");
    EXPECT_NE(log().find("end: alpha (pid " + std::to_string(agent.pid) + ") — /exit, claude gone, tab: holder removed"),
              std::string::npos);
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
    SessionEnd::run("beta", agent.pid, AgentHost::other("zsh"), "busy", false, cb);
    advance(12);
    EXPECT_EQ(menuAt, (std::vector<double>{1.0, 2.5, 4.0, 5.5, 7.0, 8.5, 10.0}));
    EXPECT_TRUE(hails.empty());
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(statuses.back(), "beta DIDN'T EXIT · LEFT RUNNING");
    const std::string warning = "end: beta did not exit in 10 s — left running (no force without a person)";
    auto text = log();
    ASSERT_NE(text.find(warning), std::string::npos);
    EXPECT_EQ(text.find(warning), text.rfind(warning));
    EXPECT_TRUE(agent.exists());
    EXPECT_TRUE(AlertResponder::shown().empty());
}

TEST_F(SessionEndTest, ForceEnd) {
    struct Case {
        const char* script;
        bool dies;
    };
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
        EXPECT_TRUE(completions.empty());
        test::eventually([&] { return agent.exists() != c.dies; }, 3);
        advance(1.5);
        EXPECT_EQ(completions, std::vector<bool>{c.dies}) << c.script;
        EXPECT_EQ(statuses.back(), c.dies ? "ENDED gamma" : "gamma STILL RUNNING") << c.script;
        EXPECT_NE(log().find(c.dies ? "— forced, claude gone, tab: n/a" : "— forced, claude STILL ALIVE, tab: left open"),
                  std::string::npos);
        AlertResponder::reset();
    }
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
        if (source.find("close w") != std::string::npos) return {"shared window — tab left open", std::nullopt};
        return {"ok", std::nullopt};
    });
    Agent quits("sleep 30");
    SessionEnd::run("eps", quits.pid, AgentHost::terminal("/dev/ttys009"), "idle", true, callbacks());
    ::kill(quits.pid, SIGKILL);
    test::eventually([&] { return !quits.exists(); });
    advance(0.5);
    TerminalLink::waitIdle();
    loop.drain();
    EXPECT_EQ(completions, std::vector<bool>{true});
    auto scripts = AppleScript::scriptsRun();
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts[0], *TerminalLink::script(AgentHost::terminal("/dev/ttys009"), "/exit"));
    EXPECT_NE(log().find("— /exit, claude gone, tab: shared window — tab left open"), std::string::npos);
}

}  // namespace
}  // namespace vorn
