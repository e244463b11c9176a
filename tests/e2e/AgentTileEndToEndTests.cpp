// The agent tile in the running application: a structured lane started with the fake claude is
// opened as the tab "<CREW>·S" by `term multi open`, a prompt typed into HAIL through the desk driver
// reaches the agent and its answer comes back, `term lane` says and reports the lane's state, and the
// tile's window is on the desk and can be looked at.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string helper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";

json term(const std::vector<std::string>& words, int* code = nullptr) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    // Code 5: the desk was too busy to run it and says so; asked again for a while.
    auto r = test::run_program(helper, args, {});
    for (int again = 0; r.code == 5 && again < 100; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        r = test::run_program(helper, args, {});
    }
    if (code) *code = r.code;
    return json::parse(r.out, nullptr, false);
}

TEST(LinkTileEndToEnd, LaneTabTypedPromptAndLaneVerb) {
    test::TempDir home{"vorn-lt"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    test::ScopedEnv claude("QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude");
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    const std::string support = home.path() + "/Library/Application Support/Vorn";
    const std::string sessions = support + "/sessions";
    Paths::makeDirectories(sessions, 0700);
    Paths::makeDirectories(home.path() + "/Library/Preferences", 0700);
    writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})");

    test::HolderProcess holder(sessions, "0a1b2c3d", {"--id", "0a1b2c3d", "--agent", "claude", "--crew", "fix"});
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(holder.path("sock")) && holder.record().is_object(); }));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }))
        << vorn.log();

    // The tile verbs answer once the desk has started (its first windows are managed).
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 20))
        << vorn.log();
    int code = -1;
    json multi = term({"multi", "open"}, &code);
    ASSERT_EQ(code, 0) << multi.dump() << vorn.log();
    EXPECT_EQ(multi["multi_term"], "open");
    EXPECT_EQ(multi["tabs"], json::array({"FIX\u00B7S"})) << multi.dump();
    json windows = json::parse(test::run_program(helper, {"windows"}, {}).out, nullptr, false);
    EXPECT_NE(windows.dump().find("VORN\u00B7DERODADODE"), std::string::npos) << windows.dump();

    // Keys go to the frontmost application's key window, where the tile put HAIL in focus when it opened.
    ASSERT_TRUE(test::eventually([&] {
        vorn.ask({{"cmd", "activate"}, {"pid", vorn.pid()}});
        return vorn.ask({{"cmd", "state"}}).value("frontmost", -1) == vorn.pid();
    })) << vorn.ask({{"cmd", "state"}});
    // "hello" typed into HAIL on the desk, then Return: the fake agent answers with its byte count.
    for (const char* k : {"h", "e", "l", "l", "o", "return"}) vorn.ask({{"cmd", "key"}, {"key", k}});
    auto events = [&] { return test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"events", "0a1b2c3d"}, {}).out; };
    EXPECT_TRUE(test::eventually([&] { return events().find("got 5 bytes") != std::string::npos; }, 15))
        << events() << vorn.log();

    json said = term({"lane", "fix", "say", "hi"}, &code);
    EXPECT_EQ(code, 0) << said.dump();
    EXPECT_EQ(said["tab"], "FIX");
    EXPECT_EQ(said["status"], "sent");
    EXPECT_TRUE(said["last_seq"].is_number_integer()) << said.dump();
    EXPECT_TRUE(said["state"].is_string());

    json shot = vorn.ask({{"cmd", "screenshot"}});
    ASSERT_TRUE(shot["files"].is_array() && !shot["files"].empty()) << shot.dump();
    auto png = readWholeFile(shot["files"][0].get<std::string>());
    ASSERT_TRUE(png) << shot.dump();
    EXPECT_EQ(png->substr(1, 3), "PNG");

    if (const char* keep = std::getenv("VORN_KEEP_SHOT")) writeFileAtomically(keep, *png);
    json closed = term({"multi", "close"}, &code);
    EXPECT_EQ(closed["multi_term"], "closed");
}

}  // namespace
}  // namespace vorn
