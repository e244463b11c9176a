// vorn on its default desk, driven through the desk driver: a display removed for good hands its
// window to the main display after its grace, one that comes back within it moves nothing, a tile of
// a hidden workspace of a removed display waits parked on a screen that exists; sleep,
// wake, lock and unlock drive the desk's dormancy; the pointer at rest on a tile focuses it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/StreamingHelper.h"
#include "tests/e2e/TiledDeskModel.h"
#include "tests/e2e/TilingUser.h"

namespace vorn {
namespace {

using nlohmann::json;

struct DeskPower : ::testing::Test {
    test::TempDir home{"vorn-e2e-power"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv deskFile{"VORN_DESK", ""};
    std::unique_ptr<RunningVorn> vorn;

    void SetUp() override {
        ::unsetenv("VORN_DESK");
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn->socket()); }, 20)) << vorn->log();
        ASSERT_TRUE(test::eventually([&] { return logHas("bar tap: armed"); }, 20)) << vorn->log();
    }
    bool logHas(const std::string& text) const { return vorn->log().find(text) != std::string::npos; }
    size_t logCount(const std::string& text) const {
        std::string log = vorn->log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    json ask(const json& request) {
        json answer = vorn->ask(request);
        EXPECT_TRUE(answer.is_object() && answer["ok"] == true) << request << " → " << answer;
        return answer;
    }
    Rect frameOf(uint32_t window) {
        json state = vorn->ask({{"cmd", "state"}});
        for (const auto& w : state["windows"])
            if (w["window"] == window) return e2e::rectOf(w["frame"]);
        return {};
    }
    json side(uint32_t id) {
        return {{"cmd", "display"}, {"action", "add"}, {"id", id}, {"frame", {1512, 0, 1280, 800}},
                {"name", "Side " + std::to_string(id)}, {"uuid", "SIDE-" + std::to_string(id)}};
    }
};

TEST_F(DeskPower, DisplayRemovalAndItsFlap) {
    ask(side(2));
    ASSERT_TRUE(test::eventually([&] { return logHas("display ") && logHas("1280×800 [Side 2]"); })) << vorn->log();
    json opened = ask({{"cmd", "open"}, {"app", "Notes"}, {"title", "On the side"}, {"frame", {1600, 100, 600, 400}}});
    const uint32_t window = opened["window"].get<uint32_t>();
    ASSERT_TRUE(test::eventually([&] { return logHas("#" + std::to_string(window)); })) << vorn->log();

    ask({{"cmd", "display"}, {"action", "remove"}, {"id", 2}});
    ASSERT_TRUE(test::eventually([&] { return logHas("— removal deferred 6 s (power-transition flap?)"); })) << vorn->log();
    ASSERT_TRUE(test::eventually([&] { return logHas("(confirmed gone)"); }, 15)) << vorn->log();
    ASSERT_TRUE(test::eventually([&] {
        Rect f = frameOf(window);
        return f.w > 0 && f.x + f.w <= 1512 && f.x >= 0;
    }, 10)) << frameOf(window).x << "," << frameOf(window).y << " " << frameOf(window).w << "×" << frameOf(window).h
            << "\n" << vorn->log();

    // Back within the grace: nothing moves.
    ask(side(3));
    ASSERT_TRUE(test::eventually([&] { return logHas("[Side 3]"); })) << vorn->log();
    ask({{"cmd", "display"}, {"action", "remove"}, {"id", 3}});
    // A flap is a display seen gone and then back: on a loaded machine the two changes can reach the
    // desk's sync together, and then there was no flap to absorb. Back only once the removal was seen.
    ASSERT_TRUE(test::eventually([&] { return logCount("— removal deferred 6 s (power-transition flap?)") == 2; }))
        << vorn->log();
    ask(side(3));
    ASSERT_TRUE(test::eventually([&] { return logHas("came back — flap absorbed, nothing moved"); }, 15)) << vorn->log();
    EXPECT_EQ(logCount("(confirmed gone)"), 1u);
}

using DisplayRemoval = e2e::TilingUser;

// A window sent to workspace 2 of a side display by a rule is parked there; when the display goes,
// it waits out the removal's grace parked at the corner of the main display, then is tiled there.
TEST_F(DisplayRemoval, AHiddenTileOfARemovedDisplayWaitsParkedOnAScreenThatExists) {
    start("[[rule]]\ntitle = \"Hidden\"\naction = \"workspace 2\"\n");
    ASSERT_TRUE(settled()) << log();
    ask({{"cmd", "display"}, {"action", "add"}, {"id", 2}, {"frame", {1512, 0, 1280, 800}}, {"name", "Side 2"}, {"uuid", "SIDE-2"}});
    ASSERT_TRUE(test::eventually([&] { return logHas("1280×800 [Side 2]"); })) << log();
    json opened = ask({{"cmd", "open"}, {"app", "Notes"}, {"title", "Hidden"}, {"frame", {1700, 150, 600, 400}}});
    const WindowID id = opened["window"].get<WindowID>();
    ASSERT_TRUE(test::eventually([&] { return logHas("+ Notes #" + std::to_string(id) + " → workspace 2 by rule (parked)"); }))
        << log();
    json displays = state()["displays"];
    ASSERT_EQ(displays.size(), 2u);
    const Rect main = e2e::rectOf(displays[0]["frame"]), mainVisible = e2e::rectOf(displays[0]["visible"]);
    // On the main display's screen, at most a quarter of it in its visible frame.
    auto parkedOnMain = [&] {
        const Rect f = frameOf(id);
        auto overlap = [&](const Rect& r) {
            const double w = std::min(f.maxX(), r.maxX()) - std::max(f.x, r.x);
            const double h = std::min(f.maxY(), r.maxY()) - std::max(f.y, r.y);
            return w > 0 && h > 0 ? w * h : 0.0;
        };
        return overlap(main) > 0 && overlap(mainVisible) <= 0.25 * f.w * f.h;
    };

    ask({{"cmd", "display"}, {"action", "remove"}, {"id", 2}});
    ASSERT_TRUE(test::eventually([&] { return logHas("— removal deferred 6 s (power-transition flap?)"); })) << log();
    EXPECT_TRUE(test::eventually(parkedOnMain, 4)) << frameOf(id).x << "," << frameOf(id).y << "\n" << log();
    EXPECT_FALSE(logHas("(confirmed gone)")) << "the grace is not over yet";
    // Once the display is confirmed gone, its windows are tiled on the main display.
    ASSERT_TRUE(test::eventually([&] { return logHas("(confirmed gone)"); }, 15)) << log();
    EXPECT_TRUE(test::eventually([&] { return mainVisible.contains(Point{frameOf(id).midX(), frameOf(id).midY()}); }, 10))
        << frameOf(id).x << "," << frameOf(id).y;
}

TEST_F(DeskPower, SleepWakeLockAndUnlock) {
    ask({{"cmd", "sleep"}});
    ASSERT_TRUE(test::eventually([&] { return logHas("dormant: screensDidSleep"); })) << vorn->log();
    ask({{"cmd", "wake"}});
    ASSERT_TRUE(test::eventually([&] { return logHas("awake: screensDidWake — settling before reconcile"); }))
        << vorn->log();
    ASSERT_TRUE(test::eventually([&] { return logHas("ax: observers re-armed after wake"); })) << vorn->log();

    ask({{"cmd", "lock"}});
    ASSERT_TRUE(test::eventually([&] { return logHas("dormant: com.apple.screenIsLocked"); })) << vorn->log();
    ask({{"cmd", "mouse"}, {"to", {400, 400}}});
    ask({{"cmd", "mouse"}, {"to", {420, 410}}});
    // Well past the reconcile's 2 s: the lock screen's input does not wake the desk.
    ASSERT_FALSE(test::eventually([&] { return logHas("awake: "  "dormancy self-heal"); }, 3));
    EXPECT_EQ(logCount("awake: "), 1u) << vorn->log();
    ask({{"cmd", "unlock"}});
    ASSERT_TRUE(test::eventually([&] { return logHas("awake: com.apple.screenIsUnlocked — settling before reconcile"); }))
        << vorn->log();
}

TEST_F(DeskPower, RestingThePointerOnATileFocusesIt) {
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(home / "Library/Application Support/Vorn/vorn.sock"); }));
    test::StreamingHelper subscriber({"subscribe", "--events", "focus"});
    auto hello = subscriber.nextLine(10);
    ASSERT_TRUE(hello && (*hello)["type"] == "hello") << (hello ? hello->dump() : "no hello");
    // Two tiles side by side once laid out: the Notes window and one of Safari's.
    std::vector<std::pair<uint32_t, Rect>> tiles;
    ASSERT_TRUE(test::eventually([&] {
        json state = vorn->ask({{"cmd", "state"}});
        tiles.clear();
        for (const auto& w : state["windows"])
            if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && (w["app"] == "Notes" || w["app"] == "Terminal"))
                tiles.emplace_back(w["window"].get<uint32_t>(), e2e::rectOf(w["frame"]));
        return tiles.size() == 2;
    }, 15)) << vorn->log();
    // Let the start-up layout settle, then rest on each tile in turn.
    for (int round = 0; round < 2; ++round)
        for (const auto& [id, unused] : tiles) {
            Rect frame = frameOf(id);
            ask({{"cmd", "mouse"}, {"to", {frame.x + frame.w / 2, frame.y + frame.h / 2}}});
            ask({{"cmd", "mouse"}, {"to", {frame.x + frame.w / 2 + 8, frame.y + frame.h / 2 + 8}}});
            bool focused = false;
            for (int i = 0; i < 20 && !focused; ++i) {
                auto line = subscriber.nextLine(0.5);
                if (line && (*line)["type"] == "focus" && (*line)["data"]["window_id"] == id) focused = true;
            }
            if (round == 1) {
                EXPECT_TRUE(focused) << "window " << id << "\n" << vorn->log();
            }
        }
}

}  // namespace
}  // namespace vorn
