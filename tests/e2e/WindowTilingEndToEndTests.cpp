#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/layout/DwindleTree.h"
#include "VornCore/theme/Palette.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/TiledDeskModel.h"

namespace vorn {
namespace {

using nlohmann::json;

bool near(double a, double b) { return std::abs(a - b) < 1; }
using e2e::rectOf;

// The default desk's applications that hold their windows to a minimum size or a cell grid.
bool refusesSizes(const std::string& app) { return app == "Terminal" || app == "Notes" || app == "Safari"; }

struct TiledDesk {
    std::vector<json> windows;  // the regular applications' windows
    FrameMap slots;             // each managed tile's slot
};

// The windows of the regular, shown applications, and the slots of the tiles: a dwindle tree over
// the tiling area built in the order the log took the windows, with the default gaps 9 and 18.
// Windows the size check floated have no slot.
TiledDesk readDesk(const json& state, const std::string& log) {
    TiledDesk desk;
    std::set<int64_t> regular;
    for (const auto& app : state["applications"])
        if (app["policy"] == "regular" && app["hidden"] == false) regular.insert(app["pid"].get<int64_t>());
    for (const auto& w : state["windows"])
        if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && regular.count(w["pid"].get<int64_t>()))
            desk.windows.push_back(w);
    desk.slots = e2e::predictedSlots(e2e::tilingArea(state), e2e::tiledOrder(log));
    return desk;
}

// Every tile sits in its slot: the whole frame, or the origin alone for an application that
// refuses the size; every window is a tile.
bool tiled(const TiledDesk& desk, std::string* why) {
    if (desk.slots.size() != desk.windows.size()) {
        *why = std::to_string(desk.slots.size()) + " tiles for " + std::to_string(desk.windows.size()) + " windows";
        return false;
    }
    for (const auto& w : desk.windows) {
        Rect f = rectOf(w["frame"]);
        auto slot = desk.slots.find(w["window"].get<WindowID>());
        bool placed = slot != desk.slots.end() && near(f.x, slot->second.x) && near(f.y, slot->second.y) &&
                      ((near(f.w, slot->second.w) && near(f.h, slot->second.h)) || refusesSizes(w["app"].get<std::string>()));
        if (!placed) {
            *why = w.dump();
            return false;
        }
    }
    return true;
}

TEST(WindowTilingEndToEnd, TheDefaultDeskIsTiledWithRailsInTheGaps) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();

    TiledDesk desk;
    std::string why;
    bool done = test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        if (!state.is_object() || state["ok"] != true) return false;
        desk = readDesk(state, vorn.log());
        return !desk.windows.empty() && tiled(desk, &why);
    });
    ASSERT_TRUE(done) << why << "\n" << vorn.log();
    EXPECT_EQ(desk.windows.size(), 5u) << "Finder, Terminal, Notes and Safari's two";

    json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
    ASSERT_TRUE(shot["ok"] == true) << shot;
    auto image = Image::load(shot["files"][0].get<std::string>());
    ASSERT_TRUE(image) << image.error();
    if (const char* keep = std::getenv("VORN_KEEP_PNG"))
        (void)image->bitmap().writePNG(std::string(keep) + "/tiled-desk.png");
    // The first split runs down the middle of the tiling area: its gap, below the top outer gap,
    // carries the rail between the first window and the rest; the left outer gap shows the band.
    // The first tile taken sits left of the first split.
    const Rect& first = desk.slots.at(e2e::tiledOrder(vorn.log()).front());
    Color left = image->bitmap().pixel(int(2 * (first.x - 9)), int(2 * first.midY()));
    // The console's seam flows recolour that band beside the rail: the upper flow (accent 0 blended a
    // quarter toward the band) above the elbow pair's gap, accent 3 below it.
    const Palette coral = *Palette::find("Coral");
    SRGBColour upper = coral.accents[0].blended(0.25, coral.band), lower = coral.accents[3];
    auto near = [&](const SRGBColour& c) {
        return std::abs(left.red - c.r) < 0.02 && std::abs(left.green - c.g) < 0.02 && std::abs(left.blue - c.b) < 0.02;
    };
    EXPECT_TRUE(near(upper) || near(lower)) << left.red << " " << left.green << " " << left.blue;
    // Between the first window and the rest the rails paint over the desktop picture, which still
    // shows left of the tiling area where the console's side rail will go.
    Color between = image->bitmap().pixel(int(2 * (first.maxX() + 9)), int(2 * first.midY()));
    Color desktop = image->bitmap().pixel(int(2 * 50), int(2 * first.midY()));
    EXPECT_GT(std::abs(between.red - desktop.red) + std::abs(between.green - desktop.green) +
                  std::abs(between.blue - desktop.blue),
              0.1);
    EXPECT_NE(vorn.log().find("+ Finder #"), std::string::npos) << vorn.log();
}

}  // namespace
}  // namespace vorn
