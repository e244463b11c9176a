// The desk's commands as a user meets them through the helper: `perf snap` waiting on a slow
// desktop-reading tool while the desk goes on answering, and reporting a tool that failed; `do
// --list` showing the registered chords; a home folder too long for a socket address still giving
// both sockets; render commands kept to the user's own folders; the deck plan's readouts following
// the machine.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/net/StreamSocket.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;


json answerOf(const test::ProgramResult& r) { return json::parse(r.out, nullptr, false); }

// vorn on the default desk under a temporary HOME (`home`, which a test may move before `start`).
struct DeskCommandsEndToEnd : ::testing::Test {
    test::TempDir base{"vorn-cmd-e2e"};
    std::string home = base.path();
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    std::optional<test::ScopedEnv> homeEnv;
    std::unique_ptr<RunningVorn> vorn;

    // Starts vorn and waits for its control socket.
    void start() {
        homeEnv.emplace("HOME", home);
        vorn = std::make_unique<RunningVorn>(home);
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("socket: listening at") != std::string::npos; }, 30))
            << vorn->log();
    }
};

// A stand-in desktop-reading tool: builds its index at once; each run logs itself with the value it
// sets, waits for the gate file (at most 8 s, under the desk's 10 s limit) and answers "ok" with the
// setting's old value (the user's own, "user-<setting>"), or fails with status 3 and no answer once
// the "fail" file exists.
void installKesp(const std::string& home) {
    const std::string script =
        "#!/bin/sh\n"
        "[ \"$2\" = build ] && { echo '{}' > \"$KESP_INDEX\"; echo '{\"verdict\":\"built\"}'; exit 0; }\n"
        "echo \"run $3 $5\" >> \"" + home + "/kesp.log\"\n"
        "[ -e \"" + home + "/fail\" ] && exit 3\n"
        "i=0; while [ ! -e \"" + home + "/gate\" ] && [ $i -lt 80 ]; do sleep 0.1; i=$((i+1)); done\n"
        "printf '{\"verdict\":\"ok\",\"before\":\"user-%s\"}' \"$3\"\n";
    AtomicWriteOptions exec;
    exec.mode = 0755;
    ASSERT_TRUE(writeFileAtomically(home + "/kesp", script, exec));
}

TEST_F(DeskCommandsEndToEnd, SnapWaitsForTheToolOffTheMainThreadAndReportsItsFailure) {
    test::ScopedEnv tool("VORN_KESP", home + "/kesp");
    installKesp(home);
    start();

    test::RunningProgram snap(test::kVornHelper, {"perf", "snap", "on"}, {});
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(home + "/kesp.log").has_value(); }, 20)) << vorn->log();
    // The tool is still waiting for its gate: the desk answers meanwhile, at once and not busy.
    const auto asked = std::chrono::steady_clock::now();
    auto status = test::runVornHelper({"status"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_EQ(status.code, 0) << status.out << status.err;
    EXPECT_TRUE(answerOf(status).is_object()) << status.out;
    EXPECT_LT(took, 2.0);
    EXPECT_FALSE(Paths::exists(home + "/gate"));
    ASSERT_TRUE(writeFileAtomically(home + "/gate", ""));
    auto on = snap.finish();
    EXPECT_EQ(on.code, 0) << on.out << on.err;
    json applied = answerOf(on);
    EXPECT_EQ(applied["snap"], true);
    EXPECT_EQ(applied["applied"][0], "system.windows.animations \u2192 false (ok)") << on.out;
    EXPECT_FALSE(applied.contains("failed"));

    // A tool that fails: the answer says so, setting by setting.
    ASSERT_TRUE(writeFileAtomically(home + "/fail", ""));
    auto off = test::runVornHelper({"perf", "snap", "off"});
    EXPECT_EQ(off.code, 1) << off.out;
    json failed = answerOf(off)["failed"];
    ASSERT_EQ(failed.size(), 3u) << off.out;
    EXPECT_EQ(failed[0], "system.windows.animations: kesp exited with status 3");
    EXPECT_EQ(answerOf(test::runVornHelper({"perf", "snap"}))["snap"], false) << "the switch is stored all the same";
}

// Two switches that overlap run one after the other, in the order asked: the "off" asked while the
// "on" still waits for the tool restores the user's own settings that the "on" recorded, not the
// built-in defaults.
TEST_F(DeskCommandsEndToEnd, OverlappingSnapSwitchesRunInOrderAndRestoreTheUsersSettings) {
    test::ScopedEnv tool("VORN_KESP", home + "/kesp");
    installKesp(home);
    start();

    test::RunningProgram on(test::kVornHelper, {"perf", "snap", "on"}, {});
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(home + "/kesp.log").has_value(); }, 20)) << vorn->log();
    test::RunningProgram off(test::kVornHelper, {"perf", "snap", "off"}, {});
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("snap: off waits for the 1 switch asked before it") != std::string::npos; }, 20))
        << vorn->log();
    EXPECT_EQ(readWholeFile(home + "/kesp.log").value_or(""), "run system.windows.animations false\n")
        << "the off runs nothing while the on waits";
    ASSERT_TRUE(writeFileAtomically(home + "/gate", ""));
    const auto onEnd = on.finish(), offEnd = off.finish();
    EXPECT_EQ(onEnd.code, 0) << onEnd.out << onEnd.err;
    EXPECT_EQ(offEnd.code, 0) << offEnd.out << offEnd.err;
    EXPECT_EQ(readWholeFile(home + "/kesp.log").value_or(""),
              "run system.windows.animations false\n"
              "run system.windows.resize-time 0.001\n"
              "run system.dock.minimize-effect scale\n"
              "run system.windows.animations user-system.windows.animations\n"
              "run system.windows.resize-time user-system.windows.resize-time\n"
              "run system.dock.minimize-effect user-system.dock.minimize-effect\n");
    EXPECT_EQ(answerOf(offEnd)["applied"][2], "system.dock.minimize-effect \u2192 user-system.dock.minimize-effect (ok)")
        << offEnd.out;
    EXPECT_EQ(answerOf(test::runVornHelper({"perf", "snap"}))["snap"], false);
}

// `sorlet status` waits for the keychain tool off the main thread: while a slow tool has not answered
// yet, the desk answers `status` at once; the verdict comes when the tool ends.
TEST_F(DeskCommandsEndToEnd, SorletStatusWaitsForTheToolOffTheMainThread) {
    test::TempDir state{"vorn-cmd-sorlet"};
    test::ScopedEnv stateEnv("SORLET_STATE", state.path());
    ASSERT_TRUE(Paths::makeDirectories(home + "/.local/bin") && Paths::makeDirectories(state / "armed"));
    ASSERT_EQ(::symlink((std::string(VORN_FIXTURES_DIR) + "/remote/sorlet").c_str(), (home + "/.local/bin/sorlet").c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(state / "armed/GH_TOKEN", ""));
    ASSERT_TRUE(writeFileAtomically(state / "hold", ""));  // the tool's status waits while this exists
    start();

    test::RunningProgram asked(test::kVornHelper, {"sorlet", "status", "GH_TOKEN"}, {});
    ASSERT_TRUE(test::eventually([&] { return readWholeFile(state / "log").has_value(); }, 20)) << vorn->log();
    const auto before = std::chrono::steady_clock::now();
    auto status = test::runVornHelper({"status"});
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(status.code, 0) << status.out << status.err;
    EXPECT_TRUE(answerOf(status).is_object()) << status.out;
    EXPECT_LT(took, 2.0) << "the desk waited for the keychain tool";
    ASSERT_EQ(::unlink((state / "hold").c_str()), 0);
    auto verdict = asked.finish();
    EXPECT_EQ(verdict.code, 0) << verdict.out << verdict.err;
    EXPECT_EQ(answerOf(verdict), (json{{"armed", true}, {"names", {"GH_TOKEN"}}})) << verdict.out;
}

TEST_F(DeskCommandsEndToEnd, TheActionListShowsTheChords) {
    start();
    json list = answerOf(test::runVornHelper({"do", "--list"}));
    ASSERT_EQ(list["actions"].size(), 64u) << list.dump();
    std::map<std::string, std::string> bindings;
    for (const auto& row : list["actions"]) bindings[row["action"]] = row["binding"];
    EXPECT_EQ(bindings["retile"], "\u2303\u2325\u2318R");
    EXPECT_EQ(bindings["ws3"], "\u2303\u2325\u23183");
}

TEST_F(DeskCommandsEndToEnd, ALongHomeStillGetsBothSockets) {
    // Long enough that the control socket's path does not fit a socket address.
    home = base / std::string(120, 'h');
    ASSERT_TRUE(Paths::makeDirectories(home));
    const std::string control = home + "/Library/Application Support/Vorn/vorn.sock";
    ASSERT_GT(control.size(), 108u);
    start();
    EXPECT_NE(vorn->log().find("socket: listening at " + control), std::string::npos) << vorn->log();
    auto status = test::runVornHelper({"status"});
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_TRUE(answerOf(status).is_object()) << status.out;
    auto desk = StreamSocket::connectUnix(vorn->socket());
    ASSERT_TRUE(desk) << desk.error();
    ::close(*desk);
    // Nothing listening: the helper says why, never "Success".
    auto missing = test::runVornHelper({"--socket", home + "/nothing.sock", "status"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "vorn: cannot reach " + home + "/nothing.sock: No such file or directory\n");
}

TEST_F(DeskCommandsEndToEnd, RendersStayInTheUsersFolders) {
    start();
    auto inside = test::runVornHelper({"ring", "render", home + "/ring.png"});
    EXPECT_EQ(inside.code, 0) << inside.out << inside.err;
    EXPECT_TRUE(Paths::exists(home + "/ring.png"));
    for (const std::string outside : {"/var/lib/vorn-ring.png", "/etc/cron.d/vorn-ring.png"}) {
        auto refused = test::runVornHelper({"ring", "render", outside});
        EXPECT_EQ(refused.code, 1) << outside;
        EXPECT_EQ(refused.out, "refused: " + outside + " is outside your home and temporary folders\n");
    }
    auto script = test::runVornHelper({"ring", "render", home + "/.profile"});
    EXPECT_EQ(script.code, 1);
    EXPECT_FALSE(Paths::exists(home + "/.profile"));
    auto golden = test::runVornHelper({"skin", "golden", "/usr/local/vorn-golden"});
    EXPECT_EQ(golden.code, 1) << golden.out;
}

// The digits of "<prefix><digits>%", if the text is that.
std::optional<std::string> percentAfter(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size() + 2 || text.rfind(prefix, 0) != 0 || text.back() != '%') return std::nullopt;
    const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return digits;
}

// The text just below a label of the deck plan (its readout), in one reading of the desk's texts.
std::optional<std::string> readoutUnder(const json& texts, const std::string& label) {
    std::optional<json> key;
    for (const auto& t : texts)
        if (t["text"] == label) key = t["frame"];
    if (!key) return std::nullopt;
    std::optional<std::string> best;
    double bestY = 1e9;
    for (const auto& t : texts) {
        const json& f = t["frame"];
        if (f[0] != (*key)[0] || f[2] != (*key)[2]) continue;
        const double y = f[1].get<double>();
        if (y > (*key)[1].get<double>() && y < bestY) {
            bestY = y;
            best = t["text"].get<std::string>();
        }
    }
    return best;
}

TEST_F(DeskCommandsEndToEnd, TheDeckPlanFollowsTheMachine) {
    test::ScopedEnv desk("VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json");
    // One busy processor, so that the machine's load is above nothing.
    pid_t busy = -1;
    std::string sh = "/bin/sh";
    char* argv[] = {sh.data(), const_cast<char*>("-c"), const_cast<char*>("while :; do :; done"), nullptr};
    ASSERT_EQ(posix_spawn(&busy, sh.c_str(), nullptr, nullptr, argv, environ), 0);
    struct Ender {
        pid_t pid;
        ~Ender() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ender{busy};
    start();
    auto texts = [&] {
        json all = json::array();
        for (const auto& window : vorn->ask({{"cmd", "texts"}}).value("windows", json::array()))
            for (const auto& text : window.value("texts", json::array())) all.push_back(text);
        return all;
    };
    std::string load, barLoad, lastSeen;
    // The deck plan's load is the bar's at the same moment, and more than nothing.
    ASSERT_TRUE(test::eventually([&] {
        json now = texts();
        for (const auto& t : now)
            if (auto n = percentAfter(t["text"].get<std::string>(), "CPU ")) barLoad = *n;
        load = readoutUnder(now, "PROCESSOR LOAD").value_or("");
        lastSeen = now.dump();
        return percentAfter(load, "") == barLoad && !barLoad.empty() && barLoad != "0";
    }, 30)) << "deck plan " << load << ", bar CPU " << barLoad << " in " << lastSeen;

    json now = texts();
    const std::string fan = readoutUnder(now, "FAN").value_or("(none)");
    EXPECT_TRUE(fan == "\u2014" || fan.ends_with(" RPM")) << fan;
    // Memory in use as `free` counts it (total less available), in whole GB.
    const std::string memory = readoutUnder(now, "MEMORY IN USE").value_or("");
    double shownGB = -1, totalGB = -1;
    ASSERT_EQ(std::sscanf(memory.c_str(), "%lf GB / %lf GB", &shownGB, &totalGB), 2) << memory;
    auto free = test::run_program("/usr/bin/free", {"-b"}, {});
    std::istringstream lines(free.out);
    std::string line, word;
    double total = 0, used = -1;
    while (std::getline(lines, line))
        if (std::istringstream in(line); in >> word && word == "Mem:") in >> total >> used;
    ASSERT_GE(used, 0) << free.out;
    EXPECT_LE(std::abs(shownGB - used / 1073741824.0), 1.0) << memory << " against\n" << free.out;
}

}  // namespace
}  // namespace vorn
