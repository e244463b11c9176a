// An agent declares its state through the real helper from inside its own process tree: the running
// program finds its session from the helper's ancestry, writes the declaration file (keys sorted),
// lists it back, and the board opens with it on the desk.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

#include <unistd.h>  // environ

namespace vorn {
namespace {

using nlohmann::json;

json control(const std::string& home, const std::string& cmd, const json& args) {
    return json::parse(test::askUntilRun(home + "/Library/Application Support/Vorn/vorn.sock",
                                         json{{"cmd", cmd}, {"args", args}}.dump()),
                       nullptr, false);
}

TEST(AgentStatesEndToEnd, DeclarationFromInsideASessionReachesTheStoreAndTheBoard) {
    test::TempDir home{"vorn-e2e-as"};
    test::ScopedEnv env("HOME", home.path());
    ASSERT_TRUE(Paths::makeDirectories(home / ".claude/sessions"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    const std::string sock = home / "Library/Application Support/Vorn/vorn.sock";
    ASSERT_TRUE(test::eventually([&] { return control(home.path(), "agent", json::array()).is_object(); }, 20)) << vorn.log();

    // The "agent": a shell that writes its own session file (idle, its own pid), then declares through
    // the helper and waits to be ended.
    const std::string helper = Paths::parent(VORN_BIN_DIR) + "/Helpers/vorn";
    const std::string script = home / "agent.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '{\"pid\":%d,\"sessionId\":\"e2e-session-1\",\"cwd\":\"/work/api\",\"status\":\"idle\"}' $$ > "
                             "\"$HOME/.claude/sessions/$$.json\"\n"
                          // Exit 5: the desk was too busy to run it and said so; the agent asks again.
                          << "for try in $(seq 1 100); do\n"
                          << "  \"" << helper << "\" agent state blocked --by operator --summary x > \"$HOME/declared.out\"\n"
                          << "  [ $? -eq 5 ] || break\n"
                          << "  sleep 0.2\n"
                          << "done\n"
                          << "exec sleep 60\n";
    ::chmod(script.c_str(), 0755);
    pid_t agent = 0;
    char* argv[] = {const_cast<char*>(script.c_str()), nullptr};
    ASSERT_EQ(posix_spawn(&agent, script.c_str(), nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{agent};

    const std::string file = home / "Library/Application Support/Vorn/agent-state/e2e-session-1.json";
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(file); }, 20)) << vorn.log();
    const std::string text = readWholeFile(file).value_or("");
    EXPECT_LT(text.find("\"at\""), text.find("\"by\"")) << text;
    EXPECT_LT(text.find("\"by\""), text.find("\"pid\"")) << text;
    EXPECT_LT(text.find("\"pid\""), text.find("\"state\"")) << text;
    const json declared = json::parse(text, nullptr, false);
    EXPECT_EQ(declared["state"], "blocked");
    EXPECT_EQ(declared["by"], "operator");
    EXPECT_EQ(declared["pid"], agent);

    const json states = control(home.path(), "agent", {"states"});
    ASSERT_EQ(states["ok"], true) << states;
    ASSERT_EQ(states["data"].size(), 1u);
    EXPECT_EQ(states["data"][0]["session"], "e2e-session-1");
    // A process outside any session is refused with code 4, whatever anchors it names.
    const json outside = control(home.path(), "agent", {"--anchors=" + std::to_string(agent), "state"});
    EXPECT_EQ(outside["code"], 4) << outside;

    const json opened = control(home.path(), "term", {"bridge", "open"});
    EXPECT_EQ(opened["ok"], true) << opened;
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("agent-state: e2e-sess \u2192 blocked by operator") != std::string::npos; }))
        << vorn.log();
    const json shot = vorn.ask({{"cmd", "screenshot"}});
    ASSERT_EQ(shot["ok"], true) << shot;
    EXPECT_TRUE(Paths::exists(shot["files"][0].get<std::string>()));
}

}  // namespace
}  // namespace vorn
