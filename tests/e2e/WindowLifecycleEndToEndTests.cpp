// vorn on a wide desk, driven through the desk driver: a window opened later is tiled, a window
// that refuses its slot floats centred and teaches its application a minimum width, and closing a
// window re-tiles the rest. A screenshot is taken after each step.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/StreamingHelper.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn {
namespace {

using nlohmann::json;

struct Desk {
    std::map<WindowID, Rect> frames;  // on-screen windows of regular applications
    std::map<WindowID, std::string> apps;
    Rect area;
    Rect visible;
};

Desk readDesk(const json& state) {
    Desk desk;
    std::set<int64_t> regular;
    for (const auto& app : state["applications"])
        if (app["policy"] == "regular") regular.insert(app["pid"].get<int64_t>());
    for (const auto& w : state["windows"])
        if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && regular.count(w["pid"].get<int64_t>())) {
            desk.frames[w["window"].get<WindowID>()] = e2e::rectOf(w["frame"]);
            desk.apps[w["window"].get<WindowID>()] = w["app"].get<std::string>();
        }
    desk.area = e2e::tilingArea(state);
    desk.visible = e2e::rectOf(state["displays"][0]["visible"]);
    return desk;
}

std::vector<Rect> framesOf(const Desk& desk, const std::set<WindowID>& ids) {
    std::vector<Rect> out;
    for (WindowID id : ids) out.push_back(desk.frames.at(id));
    return out;
}

struct Lifecycle : ::testing::Test {
    test::TempDir home{"vorn-e2e-life"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv deskFile{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/wide-desk.json"};
    std::unique_ptr<RunningVorn> vorn;
    int shots = 0;

    json state() { return vorn->ask({{"cmd", "state"}}); }
    void screenshot(const std::string& name) {
        json shot = vorn->ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        ASSERT_TRUE(shot["ok"] == true) << shot;
        auto image = Image::load(shot["files"][0].get<std::string>());
        ASSERT_TRUE(image) << image.error();
        if (const char* keep = std::getenv("VORN_KEEP_PNG"))
            (void)image->bitmap().writePNG(std::string(keep) + "/" + std::to_string(++shots) + "-" + name + ".png");
    }
    // Waits until the windows `tiles` fill the tiling area as tiles; the desk as last read.
    bool tiledAs(const std::set<WindowID>& tiles, Desk* desk, std::string* why) {
        return test::eventually([&] {
            json s = state();
            if (!s.is_object() || s["ok"] != true) return false;
            *desk = readDesk(s);
            for (WindowID id : tiles)
                if (!desk->frames.count(id)) return false;
            return e2e::fillsArea(framesOf(*desk, tiles), desk->area, why);
        });
    }
};

TEST_F(Lifecycle, WindowsOpenedRefusingAndClosedAreTiledFloatedAndReTiled) {
    vorn = std::make_unique<RunningVorn>(home.path());
    ASSERT_TRUE(vorn->ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn->socket()); })) << vorn->log();
    Desk desk;
    std::string why;
    ASSERT_TRUE(test::eventually([&] {
        desk = readDesk(state());
        return desk.frames.size() == 2;
    }));
    std::set<WindowID> editors;
    for (const auto& [id, frame] : desk.frames) editors.insert(id);
    ASSERT_TRUE(tiledAs(editors, &desk, &why)) << why << "\n" << vorn->log();
    screenshot("two-tiles");

    // Subscribers of the control socket hear the managed set change.
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(home / "Library/Application Support/Vorn/vorn.sock"); }));
    test::StreamingHelper subscriber({"subscribe", "--events", "windows"});
    auto hello = subscriber.nextLine(10);
    ASSERT_TRUE(hello && (*hello)["type"] == "hello") << (hello ? hello->dump() : "no hello");

    // 1. A window opened now is tiled: its frame is a slot, and the others are re-laid around it
    // (an ultra-wide display starts with the master-centre layout).
    const Desk before = desk;
    json opened = vorn->ask({{"cmd", "open"}, {"app", "Editor"}, {"title", "Three"}, {"frame", {400, 300, 600, 400}}});
    ASSERT_TRUE(opened["ok"] == true) << opened;
    const WindowID third = opened["window"].get<WindowID>();
    editors.insert(third);
    ASSERT_TRUE(tiledAs(editors, &desk, &why)) << why << "\n" << vorn->log();
    EXPECT_NE(desk.frames.at(third), (Rect{400, 300, 600, 400}));
    int moved = 0;
    for (const auto& [id, frame] : before.frames) moved += desk.frames.at(id) == frame ? 0 : 1;
    EXPECT_GE(moved, 1) << "room was made for it";
    EXPECT_NE(vorn->log().find("+ Editor #" + std::to_string(third) + " 400,300 600×400"), std::string::npos) << vorn->log();
    auto added = subscriber.nextLine(10);
    ASSERT_TRUE(added);
    EXPECT_EQ((*added)["type"], "windows");
    EXPECT_EQ((*added)["data"]["added"], json::array({third}));
    EXPECT_EQ((*added)["data"]["removed"], json::array());
    screenshot("opened");

    // 2. An application whose windows need 880 pt of width, more than 120 over any slot it can get
    // here and under 30 % of the 3000 pt tiling width: the window floats centred, the width is learned.
    json launched = vorn->ask({{"cmd", "launch"}, {"name", "Wide"}, {"bundle", "com.example.Wide"}, {"minSize", {880, 200}}});
    ASSERT_TRUE(launched["ok"] == true) << launched;
    json wide = vorn->ask({{"cmd", "open"}, {"app", "Wide"}, {"title", "Wide"}, {"frame", {100, 100, 900, 500}}});
    ASSERT_TRUE(wide["ok"] == true) << wide;
    const WindowID wideID = wide["window"].get<WindowID>();
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("learned minimum for com.example.Wide: 880×0") != std::string::npos; }))
        << vorn->log();
    EXPECT_NE(vorn->log().find("~ Wide #" + std::to_string(wideID) + " refused size (880×"), std::string::npos);
    ASSERT_TRUE(tiledAs(editors, &desk, &why)) << why << "\n" << vorn->log();
    ASSERT_TRUE(test::eventually([&] {
        desk = readDesk(state());
        const Rect& f = desk.frames.at(wideID);
        return std::abs(f.x - std::round(desk.visible.midX() - f.w / 2)) < 1 &&
               std::abs(f.y - std::round(desk.visible.midY() - f.h / 2)) < 1;
    })) << "centred on the display: " << desk.frames.at(wideID).x << "," << desk.frames.at(wideID).y;
    EXPECT_EQ(desk.frames.at(wideID).w, 880);
    screenshot("refused-floats");

    // 3. Closing a window re-tiles the rest.
    const WindowID closing = *editors.begin();
    json closed = vorn->ask({{"cmd", "close"}, {"window", closing}});
    ASSERT_TRUE(closed["ok"] == true) << closed;
    editors.erase(closing);
    ASSERT_TRUE(tiledAs(editors, &desk, &why)) << why << "\n" << vorn->log();
    EXPECT_NE(vorn->log().find("- Editor #" + std::to_string(closing)), std::string::npos);
    screenshot("closed");
}

}  // namespace
}  // namespace vorn
