// What the desk still notices while it rests: a lane whose holder dies hard while the desk runs is
// offered for recovery; an agent session that starts after the desk is taken into
// the ledger and offered when it dies without /exit; an agent session that starts after the desk (its folder made then too) is
// seen, its next turn retires its declaration, and so does its crash, which leaves its file behind;
// the machine's readings stop while the display sleeps and come back when it wakes; the bar's readouts
// on screen follow the machine, and with none on screen nothing reads it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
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

    // Offered when the holder ends (or its record's folder changes), not at the next of the half-minute
    // looks it once waited for.
    std::string offered;
    EXPECT_TRUE(test::eventually([&] {
        offered = test::run_program(test::kVornHelper, {"sessions"}, {}).out;
        return offered.find("zire:1a2e0002") != std::string::npos;
    }, 20)) << offered << vorn.log();
}

// The agent tool's session folder, missing when the desk starts, comes with a session in it: the
// ledger takes the session up, and when its process dies without /exit the desk offers it.
TEST(DeskAtRestEndToEnd, AnAgentSessionThatStartsAfterTheDeskIsOfferedWhenItDies) {
    test::TempDir home{"vorn-rest"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ProjectFolders projectsDir;
    const std::string project = projectsDir.path() + "/ledgered";
    ASSERT_TRUE(Paths::makeDirectories(project));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 30)) << vorn.log();

    pid_t agent = 0;
    char sleepPath[] = "/bin/sleep", forever[] = "600";
    char* argv[] = {sleepPath, forever, nullptr};
    ASSERT_EQ(posix_spawn(&agent, sleepPath, nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{agent};
    const std::string id = "5e551011-1111-4222-8333-444455556666";
    ASSERT_TRUE(Paths::makeDirectories(home / ".claude/sessions"));
    ASSERT_TRUE(writeFileAtomically(home / (".claude/sessions/" + std::to_string(agent) + ".json"),
                                    json{{"pid", agent}, {"sessionId", id}, {"cwd", project}, {"kind", "interactive"},
                                         {"entrypoint", "cli"}}
                                        .dump()));
    // Taken up by a tick of the ledger (every 5 s), which the log does not tell: the ledger's file does.
    const std::string ledger = home / "Library/Application Support/Vorn/session-ledger.json";
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(ledger).value_or("").find(id) != std::string::npos; }, 20))
        << vorn.log();
    ::kill(agent, SIGKILL);
    ::waitpid(agent, nullptr, 0);
    reaper.pid = 0;
    std::string offered;
    EXPECT_TRUE(test::eventually([&] {
        offered = test::run_program(test::kVornHelper, {"sessions"}, {}).out;
        return offered.find(id) != std::string::npos;
    }, 20)) << offered << vorn.log();
    EXPECT_NE(vorn.log().find("ledger: LEDGERED [5e551011] gone without /exit \u2014 recoverable"), std::string::npos)
        << vorn.log();
}

TEST(DeskAtRestEndToEnd, AnAgentSessionThatStartsLaterIsSeenThroughItsTurnAndItsCrash) {
    test::TempDir home{"vorn-rest"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.controlSocket()); }, 30)) << vorn.log();

    // The "agent": a shell that makes the agent tool's folder (none was there when the desk started),
    // writes its session file, idle, declares itself blocked through the helper from inside its own
    // process tree, and declares again when the test asks.
    const std::string helper = Paths::parent(VORN_BIN_DIR) + "/Helpers/vorn";
    const std::string script = home / "agent.sh";
    const std::string declare = "for try in $(seq 1 100); do\n"
                                "  \"" + helper + "\" agent state blocked --by operator --summary x >/dev/null\n"
                                "  [ $? -eq 5 ] || break\n"
                                "  sleep 0.2\n"
                                "done\n";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "mkdir -p \"$HOME/.claude/sessions\"\n"
                          << "printf '{\"pid\":%d,\"sessionId\":\"e2e-rest-1\",\"cwd\":\"/work/api\",\"status\":\"idle\"}' $$ > "
                             "\"$HOME/.claude/sessions/$$.json\"\n"
                          << declare
                          << "while [ ! -e \"$HOME/again\" ]; do sleep 0.1; done\n"
                          << declare
                          << "exec sleep 60\n";
    ::chmod(script.c_str(), 0755);
    pid_t agent = 0;
    char* argv[] = {const_cast<char*>(script.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&agent, script.c_str(), nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{agent};
    const std::string declaration = home / "Library/Application Support/Vorn/agent-state/e2e-rest-1.json";
    // The desk has seen the session idle since the declaration.
    ASSERT_TRUE(test::eventually([&] {
        const json read = json::parse(readWholeFile(declaration).value_or(""), nullptr, false);
        return read.is_object() && read.value("sawIdle", false);
    }, 20)) << vorn.log();

    // Its next turn: the agent tool writes the session busy, and the declaration goes.
    const std::string sessionFile = home / (".claude/sessions/" + std::to_string(agent) + ".json");
    ASSERT_TRUE(writeFileAtomically(sessionFile, json{{"pid", agent}, {"sessionId", "e2e-rest-1"}, {"cwd", "/work/api"},
                                                      {"status", "busy"}}
                                                     .dump()));
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("agent-state: e2e-rest cleared (new turn)") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_FALSE(Paths::exists(declaration));

    // Declared again, then the agent crashes: its session file stays, and its end alone retires the
    // declaration.
    std::ofstream(home / "again") << "";
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(declaration); }, 20)) << vorn.log();
    ::kill(agent, SIGKILL);
    ::waitpid(agent, nullptr, 0);
    reaper.pid = 0;
    EXPECT_TRUE(Paths::exists(sessionFile));
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("agent-state: e2e-rest cleared (session ended)") != std::string::npos; }, 20))
        << vorn.log();
}

// The default simulated desk in a private home.
struct DefaultDesk {
    test::TempDir home{"vorn-rest"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    RunningVorn vorn{home.path()};
    // Whether it started and manages its windows.
    bool managing() const {
        return vorn.ok() && test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 30);
    }
};

// A display nobody sees (asleep, or under the screen saver) has no readout worth a reading: the
// machine is not read until it shows again.
TEST(DeskAtRestEndToEnd, TheMachineIsNotReadWhileTheDisplaySleepsOrTheSaverRuns) {
    const struct {
        const char* what;
        json rest, back;
    } cases[] = {
        {"the display's sleep", {{"cmd", "sleep"}}, {{"cmd", "wake"}}},
        {"the screen saver", {{"cmd", "screensaver"}, {"running", true}}, {{"cmd", "screensaver"}, {"running", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultDesk desk;
        RunningVorn& vorn = desk.vorn;
        ASSERT_TRUE(desk.managing()) << vorn.log();
        const std::string paused = "metrics: no readout on screen \u2014 the machine is not read";
        const std::string again = "metrics: a readout on screen \u2014 reading the machine again";
        EXPECT_EQ(vorn.log().find(paused), std::string::npos) << "the console's readouts are on screen";

        ASSERT_EQ(vorn.ask(c.rest).value("ok", false), true);
        EXPECT_TRUE(test::eventually([&] { return vorn.log().find(paused) != std::string::npos; }, 20)) << vorn.log();
        ASSERT_EQ(vorn.ask(c.back).value("ok", false), true);
        EXPECT_TRUE(test::eventually([&] { return vorn.log().find(again) != std::string::npos; }, 20)) << vorn.log();
    }
}

// The passes the sampler had made when it logged `line` for the `nth` time (0 first), once it has.
std::optional<long> passesAt(const std::string& log, const std::string& line, int nth) {
    size_t at = 0;
    for (int k = 0;; ++k) {
        at = log.find(line, at);
        if (at == std::string::npos) return std::nullopt;
        at += line.size();
        if (k == nth) break;
    }
    const std::string tail = " (";
    if (log.compare(at, tail.size(), tail) != 0) return std::nullopt;
    return std::stol(log.substr(at + tail.size()));
}

// The bar's readouts on screen follow the machine; with the chrome off no readout is on screen and
// the machine is not read at all (no pass between the sampler's stop and its start again), and with
// the chrome back the readouts follow the machine again until the display sleeps.
TEST(DeskAtRestEndToEnd, ReadoutsOnScreenFollowTheMachineAndHiddenOnesCostNothing) {
    DefaultDesk desk;
    RunningVorn& vorn = desk.vorn;
    ASSERT_TRUE(desk.managing()) << vorn.log();
    // The console's texts on screen that `match`.
    auto consoleText = [&](const std::function<bool(const std::string&)>& match) -> std::string {
        for (const auto& w : vorn.ask({{"cmd", "texts"}}).value("windows", json::array()))
            if (w.value("title", "") == "VORN\u00B7CONSOLE")
                for (const auto& t : w.value("texts", json::array()))
                    if (const std::string text = t.value("text", ""); match(text)) return text;
        return "";
    };
    // The processors' readout of the bar, once a sample has reached it ("CPU 7%", not "—").
    auto cpuReadout = [&] {
        return consoleText([](const std::string& text) {
            return text.size() > 5 && text.rfind("CPU ", 0) == 0 && std::isdigit(static_cast<unsigned char>(text[4])) &&
                   text.back() == '%';
        });
    };
    // The ambient panel's processor count, which only a second pass can measure ("· 8 CORES", not "· 0").
    auto coresMeasured = [&] {
        return !consoleText([](const std::string& text) {
                    const size_t at = text.rfind(" CORES");
                    return at != std::string::npos && at + 6 == text.size() && at >= 2 && text.substr(at - 2, 2) != " 0";
                }).empty();
    };
    ASSERT_TRUE(test::eventually([&] { return !cpuReadout().empty() && coresMeasured(); }, 20)) << vorn.ask({{"cmd", "texts"}});

    const std::string stopped = "metrics: no readout on screen \u2014 the machine is not read";
    const std::string again = "metrics: a readout on screen \u2014 reading the machine again";
    ASSERT_EQ(vorn.control("plain", {"on"}).value("ok", false), true);
    std::optional<long> stopAt, startAt, sleepAt;
    ASSERT_TRUE(test::eventually([&] { return (stopAt = passesAt(vorn.log(), stopped, 0)).has_value(); }, 20)) << vorn.log();
    EXPECT_GE(*stopAt, 2) << "read again on its timer while on screen";
    EXPECT_TRUE(cpuReadout().empty()) << "no console on screen";

    ASSERT_EQ(vorn.control("plain", {"off"}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return (startAt = passesAt(vorn.log(), again, 0)).has_value(); }, 20)) << vorn.log();
    EXPECT_EQ(*startAt, *stopAt) << "nothing read while the chrome was off";
    EXPECT_TRUE(test::eventually([&] { return !cpuReadout().empty(); }, 20)) << vorn.ask({{"cmd", "texts"}});

    ASSERT_EQ(vorn.ask({{"cmd", "sleep"}}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return (sleepAt = passesAt(vorn.log(), stopped, 1)).has_value(); }, 20)) << vorn.log();
    EXPECT_GT(*sleepAt, *startAt) << "read again once the chrome was back";
}

}  // namespace
}  // namespace vorn
