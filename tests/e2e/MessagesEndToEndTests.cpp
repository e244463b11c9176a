// The Messages tile in a running vorn: the stand-in plexa service found through `setup messages`, the
// stand-in provider configured, conversations listed, a reply typed through the desk driver and sent,
// a subscription event raising the unread count, the tile on a screenshot, and a link card kept on disk
// rendered as a sample bubble.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/security/SHA256.h"
#include "VornCore/messages/URLCard.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

json helperJSON(const std::vector<std::string>& args) {
    auto r = test::runVornHelper(args);
    return json::parse(r.out, nullptr, false);
}

void put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// The desk frame of the Messages tile's window once it has stood still for 400 ms (it slides into
// its slot first), or null.
json stillTileFrame(const RunningVorn& vorn) {
    json lastFrame, still;
    auto since = std::chrono::steady_clock::now();
    test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        for (const auto& w : state.value("windows", json::array()))
            if (w.value("title", "").rfind("VORN\u00B7MESSAGES", 0) == 0 && w.contains("frame")) {
                if (w["frame"] != lastFrame) {
                    lastFrame = w["frame"];
                    since = std::chrono::steady_clock::now();
                }
                if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(400)) still = lastFrame;
            }
        return !still.is_null();
    });
    return still;
}

TEST(MessagesTileEndToEnd, SetupListReplyUnreadAndScreenshot) {
    test::TempDir home{"vorn-msge2e"};
    test::TempDir scenario{"vorn-msgscn"};
    test::TempDir plexa{"vorn-plexa"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv fakeMessages("FAKE_MESSAGES", scenario.path());
    test::ScopedEnv fakePlexa("FAKE_PLEXA", plexa.path());
    const std::string fixtures = std::string(VORN_FIXTURES_DIR) + "/messages/";
    const double now = 1.7e9;
    auto threads = [&](double bobTS) {
        return json({{"v", 1},
                     {"threads",
                      {{{"id", "t1"}, {"name", "Ann Lee"}, {"last_ts", now}, {"can_reply", true}, {"last_text_preview", "dinner?"}},
                       {{"id", "t2"}, {"name", "Bob"}, {"last_ts", bobTS}, {"can_reply", true}}}},
                     {"status", {{"capabilities", {"search"}}}}})
            .dump();
    };
    put(scenario / "answers/threads", threads(now - 100));
    put(scenario / "answers/messages",
        json({{"v", 1},
              {"messages",
               {{{"id", "m1"}, {"dir", "in"}, {"ts", now - 60}, {"text", "dinner on friday?"}, {"sender", {{"name", "Ann"}}}},
                {{"id", "m2"}, {"dir", "out"}, {"ts", now - 30}, {"text", "sounds good"}, {"status", "read"}}}}})
            .dump());
    put(scenario / "answers/send", R"({"v":1,"send_id":"s-9"})");
    put(scenario / "answers/status", R"({"v":1,"status":"delivered"})");
    put(home / ".config/vorn/vorn.toml", "[messages]\nprovider = \"" + fixtures + "fake-provider\"\n");

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; })) << vorn.log();

    auto stored = test::runVornHelper({"setup", "messages", "service", fixtures + "fake-plexa"});
    EXPECT_EQ(stored.code, 0) << stored.out << stored.err;
    auto status = test::runVornHelper({"setup", "messages", "status"});
    EXPECT_EQ(status.code, 0) << status.out << status.err;
    EXPECT_EQ(json::parse(status.out, nullptr, false)["provider"], fixtures + "fake-provider") << status.out;

    ASSERT_TRUE(test::eventually([&] { return helperJSON({"messages", "threads"})["threads"].size() == 2; }))
        << test::runVornHelper({"messages", "threads"}).out << vorn.log();
    EXPECT_EQ(helperJSON({"messages", "open"})["open"], true);
    auto shown = test::runVornHelper({"messages", "show", "t1"});
    EXPECT_EQ(shown.code, 0) << shown.out;
    ASSERT_TRUE(test::eventually([&] {
        std::ifstream in(scenario / "log");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("messages\tt1\t") != std::string::npos;
    }));

    // Keys go to the frontmost application: a click in the tile's reply field brings vorn forward.
    // The click waits for the tile to stand still: one landing while it still slides into its slot
    // hits the thread list, which then takes the keys.
    const json frame = stillTileFrame(vorn);
    ASSERT_FALSE(frame.is_null()) << vorn.ask({{"cmd", "state"}});
    const json replyAt = {frame[0].get<double>() + frame[2].get<double>() * 0.7,
                          frame[1].get<double>() + frame[3].get<double>() - 20};
    ASSERT_TRUE(test::eventually([&] {
        return vorn.ask({{"cmd", "click"}, {"at", replyAt}})["ok"] == true &&
               vorn.ask({{"cmd", "state"}}).value("frontmost", -1) == vorn.pid();
    })) << vorn.ask({{"cmd", "state"}});
    for (const char* k : {"h", "i", "space", "a", "n", "n"})
        ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", k}})["ok"], true);
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "return"}})["ok"], true);
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(scenario / "stdin.0"); })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        std::ifstream in(scenario / "stdin.0");
        return std::string((std::istreambuf_iterator<char>(in)), {}) == "hi ann";
    }));
    // The provider logs its run after taking the text.
    EXPECT_TRUE(test::eventually([&] {
        std::ifstream log(scenario / "log");
        std::string text((std::istreambuf_iterator<char>(log)), {});
        return text.find("send\tt1\t--stdin\t") != std::string::npos;
    }));

    // A new text from Bob arrives through the subscription.
    put(scenario / "answers/threads", threads(now + 100));
    put(scenario / "emit/1", "{\"v\":1,\"event\":\"new_message\",\"thread\":\"t2\"}\n");
    ASSERT_TRUE(test::eventually([&] { return helperJSON({"messages", "status"})["unread"] == 1; }, 20))
        << test::runVornHelper({"messages", "status"}).out;

    auto shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
    ASSERT_EQ(shot["ok"], true) << shot.dump();
    auto files = shot["files"];
    ASSERT_FALSE(files.empty());
    EXPECT_GT(std::filesystem::file_size(files[0].get<std::string>()), 1000u);

    // A link card kept on disk by an earlier run answers at once and renders as a sample bubble.
    const std::string link = "https://example.com/story";
    put(home / ("Library/Caches/Vorn/link-previews/" + SHA256::hex(link).substr(0, 32) + ".json"),
        URLCard::json({link, "example.com", "A story", "What it says", "Example", ""}));
    auto card = helperJSON({"messages", "card", link});
    EXPECT_EQ(card["title"], "A story") << card.dump();
    auto rendered = test::runVornHelper({"messages", "card", link, "render", home / "card.png"});
    EXPECT_EQ(rendered.code, 0) << rendered.out << rendered.err;
    EXPECT_TRUE(std::filesystem::exists(home / "card.png"));
}

TEST(MessagesTileEndToEnd, FilesAndTextDroppedThroughTheDriverGoOutWithTheReply) {
    test::TempDir home{"vorn-msgdrop"};
    test::TempDir scenario{"vorn-msgdscn"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    test::ScopedEnv fakeMessages("FAKE_MESSAGES", scenario.path());
    const std::string fixtures = std::string(VORN_FIXTURES_DIR) + "/messages/";
    put(scenario / "answers/threads",
        json({{"v", 1},
              {"threads", {{{"id", "t1"}, {"name", "Ann Lee"}, {"last_ts", 1.7e9}, {"can_reply", true}}}},
              {"status", {{"capabilities", {"send_media"}}}}})
            .dump());
    put(scenario / "answers/messages", R"({"v":1,"messages":[]})");
    put(scenario / "answers/send", R"({"v":1,"send_id":"s-1"})");
    put(scenario / "answers/status", R"({"v":1,"status":"delivered"})");
    put(home / ".config/vorn/vorn.toml", "[messages]\nprovider = \"" + fixtures + "fake-provider\"\n");
    put(home / "picture.png", "a picture");
    put(home / "notes.txt", "not an attachment");

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; })) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return helperJSON({"messages", "threads"}).value("threads", json::array()).size() == 1; }))
        << vorn.log();
    EXPECT_EQ(helperJSON({"messages", "open"})["open"], true);
    EXPECT_EQ(test::runVornHelper({"messages", "show", "t1"}).code, 0);
    ASSERT_TRUE(test::eventually([&] {
        std::ifstream in(scenario / "log");
        return std::string((std::istreambuf_iterator<char>(in)), {}).find("messages\tt1\t") != std::string::npos;
    }));
    const json f = stillTileFrame(vorn);
    ASSERT_FALSE(f.is_null()) << vorn.ask({{"cmd", "state"}});
    // The reply field: low in the right-hand column.
    const json reply = {f[0].get<double>() + f[2].get<double>() * 0.7, f[1].get<double>() + f[3].get<double>() - 20};

    auto dropped = vorn.ask({{"cmd", "drop"}, {"at", reply}, {"files", {home / "picture.png", home / "notes.txt"}}});
    EXPECT_EQ(dropped["performed"], true) << dropped.dump();
    dropped = vorn.ask({{"cmd", "drop"}, {"at", reply}, {"text", "see you there"}});
    EXPECT_EQ(dropped["performed"], true) << dropped.dump();
    dropped = vorn.ask({{"cmd", "drop"}, {"at", reply}, {"text", " ghp_0123456789abcdefghijABCDEFGHIJ012345"}});
    EXPECT_EQ(dropped["performed"], false) << "a token is not dropped into the reply: " << dropped.dump();

    ASSERT_TRUE(test::eventually([&] {
        return vorn.ask({{"cmd", "click"}, {"at", reply}})["ok"] == true &&
               vorn.ask({{"cmd", "state"}}).value("frontmost", -1) == vorn.pid();
    }));
    ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", "return"}})["ok"], true);
    std::string sent;
    ASSERT_TRUE(test::eventually([&] {
        std::ifstream in(scenario / "log");
        const std::string log((std::istreambuf_iterator<char>(in)), {});
        const auto at = log.find("send\tt1\t--stdin\t--file\t");
        if (at == std::string::npos) return false;
        sent = log.substr(at, log.find('\n', at) - at);
        return true;
    })) << vorn.log();
    const std::string outbox = home / "Library/Caches/Vorn/messages-outbox/";
    EXPECT_NE(sent.find("--file\t" + outbox), std::string::npos) << sent;
    EXPECT_NE(sent.find(".png\t"), std::string::npos) << "only the picture goes: " << sent;
    EXPECT_EQ(sent.find(".txt"), std::string::npos) << sent;
    std::ifstream text(scenario / "stdin.0");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(text)), {}), "see you there");
}

}  // namespace
}  // namespace vorn
