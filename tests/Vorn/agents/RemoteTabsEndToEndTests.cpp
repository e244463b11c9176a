// Sessions of another machine as tabs of the agent tile, added the way a user adds them: the tile's
// "+" pops up the agents menu, whose host submenus list what the other machine holds. The other
// machine is this test: its own home with a structured lane (the fake claude) and a watched session
// in real holders, its remote-session server on the loopback (reached when ssh cannot resolve the
// host) and, for a second host name, the fake ssh. The structured session is driven from its tab,
// an answer pill clicked; the watched one is read-only, and its question's pills look as inert as
// they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Vorn/agents/RemoteFixture.h"
#include "Vorn/agents/RemoteServer.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "e2e/DriverReadings.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string quon = std::string(VORN_BIN_DIR) + "/quon-hold";

// The tile's pills and menus, read and clicked through the desk driver of `vorn`.
struct RemoteDesk {
    RunningVorn& vorn;
    std::string home;

    json term(const std::vector<std::string>& words) const {
        std::vector<std::string> args{"term"};
        args.insert(args.end(), words.begin(), words.end());
        auto r = test::run_program(test::kVornHelper, args, {"HOME=" + home});
        for (int again = 0; r.code == 5 && again < 100; ++again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            r = test::run_program(test::kVornHelper, args, {"HOME=" + home});
        }
        return json::parse(r.out, nullptr, false);
    }
    // The frame of the first text reading that begins with `text`.
    json frameOf(const std::string& text) const {
        for (const auto& t : test::driverTexts(vorn))
            if (t.value("text", "").rfind(text, 0) == 0) return t["frame"];
        return nullptr;
    }
    // The agent tile's window on the desk.
    std::optional<CGRect> tileFrame() const {
        for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "").find("DERODADODE") != std::string::npos && w.contains("frame"))
                return CGRect(w["frame"][0].get<double>(), w["frame"][1].get<double>(), w["frame"][2].get<double>(),
                              w["frame"][3].get<double>());
        return std::nullopt;
    }
    bool click(CGPoint at) const { return vorn.ask({{"cmd", "click"}, {"at", {at.x, at.y}}}).value("ok", false); }
    // The agents menu, popped up by a click on the "+" after the last pill of the strip (the menu still
    // open closed first: a press while it shows only closes it).
    json agentsMenu(const std::string& lastPill) const {
        json menu;
        // The strip may still be finding its place: looked up and clicked again until the menu is there.
        test::eventually([&] {
            test::closeMenus(vorn);
            const json f = frameOf(lastPill);
            if (!f.is_array()) return false;
            // The pill's label sits 12 points in from its left edge and 16 short of its right one;
            // the button follows 6 points after the pill and is 31 wide.
            const double plus = f[0].get<double>() + f[2].get<double>() + 16 + 6 + 15.5;
            click(CGPoint(plus, f[1].get<double>() + f[3].get<double>() / 2));
            menu = vorn.ask({{"cmd", "menu"}});
            return menu.value("outline", "").find("NEW IN FOLDER") != std::string::npos;
        }, 10);
        return menu;
    }
};

// A strongly coloured pixel: the question's colour, not the transcript's dark ground or its tint.
bool vivid(const Color& c) {
    return std::max({c.red, c.green, c.blue}) - std::min({c.red, c.green, c.blue}) > 0.35;
}

// The centre of the first block of 8 by 12 points inside `area` (2 pixels a point) of one vivid
// colour: the inside of a filled answer pill, left of its label.
std::optional<CGPoint> filledBlock(const Bitmap& b, const CGRect& area) {
    auto same = [](const Color& a, const Color& c) {
        return std::abs(a.red - c.red) + std::abs(a.green - c.green) + std::abs(a.blue - c.blue) < 0.04;
    };
    for (int y = int(area.minY() * 2); y + 24 < int(area.maxY() * 2) && y + 24 < b.height(); y += 2)
        for (int x = int(area.minX() * 2); x + 16 < int(area.maxX() * 2) && x + 16 < b.width(); x += 2) {
            const Color c = b.pixel(x, y);
            if (!vivid(c)) continue;
            bool whole = true;
            for (int dy = 0; dy < 24 && whole; dy += 2)
                for (int dx = 0; dx < 16 && whole; dx += 2) whole = same(b.pixel(x + dx, y + dy), c);
            if (whole) return CGPoint((x + 8) / 2.0, (y + 12) / 2.0);
        }
    return std::nullopt;
}

// Whether `area` holds the edge of a question's card: a vivid line at least 100 points long.
bool cardEdge(const Bitmap& b, const CGRect& area) {
    for (int y = int(area.minY() * 2); y < int(area.maxY() * 2) && y < b.height(); ++y) {
        int run = 0;
        for (int x = int(area.minX() * 2); x < int(area.maxX() * 2) && x < b.width(); ++x) {
            run = vivid(b.pixel(x, y)) ? run + 1 : 0;
            if (run >= 200) return true;
        }
    }
    return false;
}

// The title of the first item of a menu outline that begins with `start`, without its indent.
std::string itemTitled(const json& menu, const std::string& start) {
    std::istringstream lines(menu.value("outline", ""));
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find_first_not_of(' ');
        if (at != std::string::npos && line.compare(at, start.size(), start) == 0) return line.substr(at);
    }
    return {};
}

TEST(RemoteTabsEndToEnd, AddedFromTheAgentsMenuDrivenAndWatched) {
    // The other machine: this process, with a home of its own.
    test::AppHome far{"vorn-rt-far"};
    test::TempDir near{"vorn-rt"};
    test::ScopedEnv noDesk("VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json");
    test::ScopedEnv claude("QUON_CLAUDE_BIN", test::vendorFixture("fake_claude"));
    test::ScopedEnv mcp("QUON_CLAUDE_MCP_CONFIG", std::nullopt);
    test::ScopedEnv shell("SHELL", std::string("/bin/sh"));
    test::FakeTailscale tailscale;
    tailscale.whois("100.64.0.1", "jo@example.com");
    tailscale.whois("127.0.0.1", "jo@example.com", "laptop");
    auto server = RemoteServer::make("127.0.0.1", 0);
    ASSERT_TRUE(server->start().ok);
    auto lane = test::startHolder(far, "0b1c2d3e", {"--agent", "claude", "--crew", "rem"});
    auto watched = test::startHolder(far, "0c1d2e3f", {"--crew", "desk", "--", "/bin/sleep", "600"});
    ASSERT_TRUE(lane->record().is_object() && watched->record().is_object());

    // The watched session's agent on the far side waits on a question of its transcript.
    const int64_t watchedPid = watched->record().value("pid", int64_t(0));
    ASSERT_GT(watchedPid, 1);
    const std::string cwd = far / "atlas";
    const std::string sid = "7a1b0000-1111-4222-8333-444455556666";
    ASSERT_TRUE(Paths::makeDirectories(cwd));
    ASSERT_TRUE(writeFileAtomically(far / (".claude/sessions/" + std::to_string(watchedPid) + ".json"),
                                    json{{"pid", watchedPid}, {"sessionId", sid}, {"cwd", cwd}, {"status", "waiting"}}.dump(),
                                    {.createParents = 0755}));
    const std::string question =
        R"({"type":"assistant","timestamp":"2026-05-01T10:00:00.000Z","message":{"role":"assistant","content":[{"type":"tool_use","id":"q1","name":"AskUserQuestion","input":{"questions":[{"question":"Ship the atlas build?","options":[{"label":"Ship it"},{"label":"Hold it"}]}]}}]}})";
    ASSERT_TRUE(writeFileAtomically(far / (".claude/projects/" + ContextGauge::projectSlug(cwd) + "/" + sid + ".jsonl"),
                                    question + "\n", {.createParents = 0755}));

    // This machine: "localhost" is reached through the far server (ssh cannot resolve it), "studio"
    // through the fake ssh into the far home.
    test::ScopedEnv ssh("VORN_SSH", test::remoteFixture("ssh"));
    test::ScopedEnv unresolved("FAKE_SSH_UNRESOLVED", std::string("localhost"));
    test::ScopedEnv sshHome("FAKE_SSH_HOME", far.path());
    test::ScopedEnv sshPath("FAKE_SSH_PATH", std::string(VORN_BIN_DIR) + ":/usr/local/bin:/usr/bin:/bin");
    test::ScopedEnv port("VORN_REMOTE_PORT", std::to_string(server->port()));
    ASSERT_TRUE(writeFileAtomically(near / "Library/Preferences/com.telvane.vorn.json",
                                    json{{"hail.undoSeconds", 0}, {"remote.serve", false}, {"remote.hosts", {"localhost", "studio"}}}.dump(),
                                    {.createParents = 0700}));
    // A local agent of its own, so that the tile opens with a tab.
    std::unique_ptr<RunningVorn> running;
    std::unique_ptr<test::HolderProcess> local;
    {
        test::ScopedEnv home("HOME", near.path());
        const std::string sessions = near / "Library/Application Support/Vorn/sessions";
        ASSERT_TRUE(Paths::makeDirectories(sessions, 0700));
        local = std::make_unique<test::HolderProcess>(sessions, "0a1b2c3d",
                                                       std::vector<std::string>{"--id", "0a1b2c3d", "--agent", "claude", "--crew", "fix"});
        ASSERT_TRUE(test::eventually([&] { return local->record().is_object(); }, 10));
        running = std::make_unique<RunningVorn>(near.path());
    }
    RunningVorn& vorn = *running;
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 20)) << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "reduce-motion"}, {"on", true}}).value("ok", false), true);
    RemoteDesk desk{vorn, near.path()};
    EXPECT_EQ(desk.term({"multi", "open"})["tabs"], json::array({"FIX\u00B7S"}));

    // The first opening asks the hosts; a later one lists what they hold.
    json menu = desk.agentsMenu("FIX\u00B7S");
    ASSERT_NE(menu.value("outline", "").find("LOCALHOST   "), std::string::npos) << menu.dump() << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        menu = desk.agentsMenu("FIX\u00B7S");
        const std::string outline = menu.value("outline", "");
        const bool listed = outline.find("LOCALHOST   2 SESSIONS") != std::string::npos &&
                            outline.find("STUDIO   2 SESSIONS") != std::string::npos;
        return listed;
    }, 30)) << menu.dump() << vorn.log();
    // A structured row says so; the watched one does not.
    const std::string structured = itemTitled(menu, "REM  \u00B7  ");
    EXPECT_NE(structured.find("  \u00B7  STRUCTURED"), std::string::npos) << menu.dump();
    EXPECT_EQ(itemTitled(menu, "DESK  \u00B7  ").find("STRUCTURED"), std::string::npos) << menu.dump();

    // The structured session, through the far server: its tab drives the lane there.
    ASSERT_EQ(vorn.ask({{"cmd", "menu"}, {"path", {"LOCALHOST   2 SESSIONS", structured}}}).value("ok", false), true)
        << menu.dump() << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        return desk.term({"multi", "open"})["tabs"] == json::array({"FIX\u00B7S", "LOCALHOST\u00B7REM"});
    }, 10)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("lane 0b1c2d3e on localhost: granted owner") != std::string::npos; }, 20))
        << vorn.log();
    json said = desk.term({"lane", "localhost\u00B7rem", "say", "ask"});
    EXPECT_EQ(said.value("status", ""), "sent") << said.dump();
    auto farEvents = [&] { return test::run_program(quon, {"events", "0b1c2d3e"}, {}).out; };
    EXPECT_TRUE(test::eventually([&] { return farEvents().find("permission_prompt") != std::string::npos; }, 20))
        << farEvents() << vorn.log();

    // A question on this machine's lane: its first pill, found filled on the screen and clicked,
    // answers it.
    ASSERT_TRUE(test::clickText(vorn, "FIX\u00B7S"));
    said = desk.term({"lane", "fix", "say", "ask"});
    EXPECT_EQ(said.value("status", ""), "sent") << said.dump();
    std::optional<CGRect> tile;
    ASSERT_TRUE(test::eventually([&] { return (tile = desk.tileFrame()).has_value(); }));
    // The transcript's cards: right of the column of item tags, below the strip and the chip row,
    // above the prompt line.
    const CGRect transcript(tile->minX() + 105, tile->minY() + 110, tile->width() - 125, tile->height() - 230);
    std::optional<CGPoint> allow;
    ASSERT_TRUE(test::eventually([&] {
        auto shot = test::driverScreenshot(vorn, near / "shots");
        if (!shot || !(allow = filledBlock(*shot, transcript))) return false;
        if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/lane-question.png");
        return true;
    }, 20)) << vorn.log();
    ASSERT_TRUE(desk.click(*allow));
    auto nearEvents = [&] { return test::run_program(quon, {"events", "0a1b2c3d"}, {"HOME=" + near.path()}).out; };
    EXPECT_TRUE(test::eventually([&] { return nearEvents().find("answer ok") != std::string::npos; }, 20))
        << "clicked at " << allow->x << "," << allow->y << "\n" << nearEvents() << vorn.log();

    // The watched session, through ssh: read-only; its question's card shows, its pills only outlined.
    menu = desk.agentsMenu("LOCALHOST\u00B7REM");  // the last pill
    ASSERT_EQ(vorn.ask({{"cmd", "menu"}, {"path", {"STUDIO   2 SESSIONS", "DESK  \u00B7  WAITING"}}}).value("ok", false), true)
        << menu.dump() << vorn.log();
    std::optional<Bitmap> shot;
    ASSERT_TRUE(test::eventually([&] {
        shot = test::driverScreenshot(vorn, near / "shots");
        return shot && cardEdge(*shot, transcript);
    }, 30)) << json(test::driverTexts(vorn)).dump() << vorn.log();
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/read-only-tab.png");
    EXPECT_FALSE(filledBlock(*shot, transcript)) << "a pill that takes no click is not filled\n" << vorn.log();
    EXPECT_EQ(desk.term({"multi", "open"})["tabs"], json::array({"FIX\u00B7S", "LOCALHOST\u00B7REM", "STUDIO\u00B7DESK"}));
    desk.term({"multi", "close"});
    vorn.stop();
    server->stop();
}

}  // namespace
}  // namespace vorn
