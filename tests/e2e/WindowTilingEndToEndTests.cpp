#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/layout/DwindleTree.h"
#include "VornCore/theme/Palette.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/TiledDeskModel.h"
#include "tests/e2e/TilingUser.h"

namespace vorn {
namespace {

using nlohmann::json;

using e2e::near;
using e2e::readDesk;
using e2e::rectOf;
using e2e::TiledDesk;
using e2e::tiled;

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

    // The first split runs down the middle of the tiling area: its gap, below the top outer gap,
    // carries the rail between the first window and the rest; the left outer gap shows the band,
    // which the console's seam flows recolour beside the rail: the upper flow (accent 0 blended a
    // quarter toward the band) above the elbow pair's gap, accent 3 below it. The first tile taken
    // sits left of the first split. The chrome's launch power-up lights the rails in a wave first:
    // the shot is taken again until it has passed.
    const Rect& first = desk.slots.at(e2e::tiledOrder(vorn.log()).front());
    const Palette coral = *Palette::find("Coral");
    SRGBColour upper = coral.accents[0].blended(0.25, coral.band), lower = coral.accents[3];
    auto nearColour = [](const Color& c, const SRGBColour& want) {
        return std::abs(c.red - want.r) < 0.02 && std::abs(c.green - want.g) < 0.02 && std::abs(c.blue - want.b) < 0.02;
    };
    auto seamFlow = [&](const Color& c) { return nearColour(c, upper) || nearColour(c, lower); };
    json shot;
    Result<Image, std::string> image = Result<Image, std::string>(tl::unexpect, "no shot");
    Color left;
    test::eventually([&] {
        shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (shot["ok"] != true) return false;
        image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return false;
        left = image->bitmap().pixel(int(2 * (first.x - 9)), int(2 * first.midY()));
        return seamFlow(left);
    });
    ASSERT_TRUE(shot["ok"] == true) << shot;
    ASSERT_TRUE(image) << image.error();
    if (const char* keep = std::getenv("VORN_KEEP_PNG"))
        (void)image->bitmap().writePNG(std::string(keep) + "/tiled-desk.png");
    EXPECT_TRUE(seamFlow(left)) << left.red << " " << left.green << " " << left.blue;
    // Between the first window and the rest the rails paint over the desktop picture, which still
    // shows left of the tiling area where the console's side rail will go.
    Color between = image->bitmap().pixel(int(2 * (first.maxX() + 9)), int(2 * first.midY()));
    Color desktop = image->bitmap().pixel(int(2 * 50), int(2 * first.midY()));
    EXPECT_GT(std::abs(between.red - desktop.red) + std::abs(between.green - desktop.green) +
                  std::abs(between.blue - desktop.blue),
              0.1);
    EXPECT_NE(vorn.log().find("+ Finder #"), std::string::npos) << vorn.log();
}

using MasterCentreEndToEnd = e2e::TilingUser;

// Nine tiles on the 14-inch desk switched to master-centre: the master in the centre and the eight
// side tiles shared by the two side stacks, none a sliver; ⌃⌥⌘− widens the sides.
TEST_F(MasterCentreEndToEnd, NineTilesShareBothSideStacksAndShrinkMovesThem) {
    start("", "nine-windows.json");
    ASSERT_TRUE(settled()) << log();
    key("t");
    ASSERT_TRUE(test::eventually([&] { return logHas("layout → masterCenter on "); })) << log();
    ASSERT_TRUE(settled()) << log();
    struct Columns {
        Rect centre;
        std::vector<Rect> left, right;
    };
    auto columns = [&] {
        Columns c;
        std::vector<Rect> tiles;
        for (const auto& w : deskWindows())
            if (w["app"] == "Editor" && w["onScreen"] == true) tiles.push_back(rectOf(w["frame"]));
        for (const Rect& r : tiles)
            if (r.w * r.h > c.centre.w * c.centre.h) c.centre = r;
        for (const Rect& r : tiles) {
            if (r.maxX() <= c.centre.x + 1) c.left.push_back(r);
            else if (r.x >= c.centre.maxX() - 1) c.right.push_back(r);
        }
        return c;
    };
    const Columns before = columns();
    screenshot("master-centre-nine");
    EXPECT_EQ(before.left.size(), 4u);
    EXPECT_EQ(before.right.size(), 4u);
    for (const Rect& r : before.left) EXPECT_GT(r.h, 150);
    for (const Rect& r : before.right) EXPECT_GT(r.h, 150);
    ASSERT_FALSE(before.left.empty());

    key("-");
    EXPECT_TRUE(test::eventually([&] {
        const Columns after = columns();
        return !after.left.empty() && after.left.front().w > before.left.front().w + 20 &&
               after.centre.w < before.centre.w - 40;
    })) << log();
    ASSERT_TRUE(settled()) << log();
    const Columns after = columns();
    EXPECT_EQ(after.left.size(), 4u);
    EXPECT_EQ(after.right.size(), 4u);
    screenshot("master-centre-shrunk");
}

}  // namespace
}  // namespace vorn
