// `vorn term` through the helper against the running application and real holders: a shell session
// started, typed into, read back, listed and killed, its tile on the desk while it lives.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/StillWindow.h"

namespace vorn {
namespace {

using nlohmann::json;

// The helper's output: text as it was printed, without the final line feed.
std::string termText(const std::vector<std::string>& words, int* code = nullptr) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    auto r = test::run_program(test::kVornHelper, args, {});
    if (code) *code = r.code;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

json term(const std::vector<std::string>& words, int* code = nullptr) {
    return json::parse(termText(words, code), nullptr, false);
}

TEST(TermHolderEndToEnd, NewKeysScreenListKill) {
    test::TempDir home{"vorn-term"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    auto log = [&] { return vorn.log(); };
    const std::string sock = home.path() + "/Library/Application Support/Vorn/vorn.sock";
    ASSERT_TRUE(test::eventually([&] { return log().find("socket: listening at " + sock) != std::string::npos; }))
        << log();

    int code = -1;
    json made = term({"new", "--", "/bin/sh"}, &code);
    ASSERT_EQ(code, 0) << made.dump() << log();
    const std::string id = made.value("id", "");
    ASSERT_EQ(id.size(), 8u) << made.dump();
    EXPECT_TRUE(made["crew"].is_string());

    EXPECT_EQ(term({"keys", id, "6563686f2068690a"}), (json{{"sent", 8}}));
    EXPECT_TRUE(test::eventually([&] {
        // The echo of the typed line, then the shell's "hi" (after its prompt when the keys came first).
        std::string screen = termText({"screen", id});
        size_t typed = screen.find("echo hi");
        return typed != std::string::npos && screen.find("hi", typed + 7) != std::string::npos;
    })) << termText({"screen", id});

    json list = term({"list"});
    ASSERT_TRUE(list.is_array()) << list.dump();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["attached"], true);
    EXPECT_TRUE(list[0].contains("rss_mb"));

    json windows = json::parse(test::run_program(test::kVornHelper, {"windows"}, {}).out, nullptr, false);
    EXPECT_NE(windows.dump().find("VORN\u00B7TERM"), std::string::npos) << windows.dump();

    EXPECT_EQ(termText({"kill", id}), "killing " + id);
    const std::string session = home.path() + "/Library/Application Support/Vorn/sessions/" + id + ".sock";
    EXPECT_TRUE(test::eventually([&] { return !Paths::exists(session); })) << log();
    EXPECT_TRUE(test::eventually([&] { return log().find("term: - ") != std::string::npos; })) << log();
    EXPECT_EQ(termText({"attach", "../x"}, &code), "usage: vorn term attach <id>");
    EXPECT_EQ(code, 2);
    EXPECT_EQ(vorn.stop(), 0);
}

// The tile as a user meets it: framed on the desk in the driver's screenshot, a click on it, keys
// typed through the driver reaching the shell, and the tile gone with its session.
TEST(TermHolderEndToEnd, TheTileTakesTypedKeys) {
    test::TempDir home{"vorn-term"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv noSessions("VORN_SESSIONS_DIR", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    const std::string sock = home.path() + "/Library/Application Support/Vorn/vorn.sock";
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at " + sock) != std::string::npos; }))
        << vorn.log();
    int code = -1;
    json made = term({"new", "--", "/bin/sh"}, &code);
    ASSERT_EQ(code, 0) << made.dump() << vorn.log();
    const std::string id = made.value("id", "");

    json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
    ASSERT_TRUE(shot["ok"] == true) << shot;
    // Keys go to the key window's first responder: the tile's terminal (its text of many lines) is
    // clicked once the tile rests in its slot, until it is the view the keys go to.
    ASSERT_TRUE(test::whenStill(vorn, "VORN\u00B7TERM", [](const json&) { return true; })) << vorn.ask({{"cmd", "state"}});
    ASSERT_TRUE(vorn.focusText("VORN\u00B7TERM", [](const json& t) {
        const std::string text = t.value("text", "");
        return std::count(text.begin(), text.end(), '\n') >= 5;
    })) << vorn.ask({{"cmd", "texts"}});
    for (const char* key : {"e", "c", "h", "o", "space", "h", "i", "return"}) {
        json typed = vorn.ask({{"cmd", "key"}, {"key", key}});
        ASSERT_TRUE(typed["ok"] == true) << typed;
    }
    EXPECT_TRUE(test::eventually([&] {
        std::string screen = termText({"screen", id});
        size_t typed = screen.find("echo hi");
        return typed != std::string::npos && screen.find("hi", typed + 7) != std::string::npos;
    })) << termText({"screen", id}) << vorn.log();

    EXPECT_EQ(termText({"kill", id}), "killing " + id);
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("term: - ") != std::string::npos; })) << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        return state.dump().find("VORN\u00B7TERM") == std::string::npos;
    })) << "the tile left the desk";
}

}  // namespace
}  // namespace vorn
