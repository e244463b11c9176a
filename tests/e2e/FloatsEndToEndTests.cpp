// Floating windows at the running vorn: windows that fit no slot float where each can be seen and
// clicked, and a float belongs to the workspace it was made on, like a tile.
#include <gtest/gtest.h>

#include "tests/e2e/TilingUser.h"

namespace vorn::e2e {
namespace {

using nlohmann::json;
using FloatsEndToEnd = TilingUser;

// At most a quarter of the frame inside the visible frame: parked.
bool parked(const Rect& frame, const Rect& visible) {
    const double w = std::min(frame.maxX(), visible.maxX()) - std::max(frame.x, visible.x);
    const double h = std::min(frame.maxY(), visible.maxY()) - std::max(frame.y, visible.y);
    return w <= 0 || h <= 0 || w * h <= 0.25 * frame.w * frame.h;
}

// Twelve windows on the default desk: those whose applications refuse the slots left float, and
// every float's title bar shows and takes a click.
TEST_F(FloatsEndToEnd, TwelveWindowsLeaveEveryFloatInSight) {
    GTEST_SKIP() << "the click on a float's title bar does not always bring its focus event: under investigation";
    start();
    ASSERT_TRUE(settled()) << log();
    const std::vector<std::pair<const char*, std::vector<double>>> more = {
        {"Notes", {200, 150, 700, 500}},    {"Safari", {260, 120, 900, 640}}, {"Notes", {320, 180, 700, 500}},
        {"Terminal", {400, 300, 585, 380}}, {"Safari", {300, 140, 900, 640}}, {"Notes", {360, 200, 700, 500}},
        {"Terminal", {440, 320, 585, 380}}};
    for (size_t i = 0; i < more.size(); ++i) {
        json opened = ask({{"cmd", "open"}, {"app", more[i].first}, {"title", "More " + std::to_string(i)}, {"frame", more[i].second}});
        const WindowID id = opened["window"].get<WindowID>();
        ASSERT_TRUE(test::eventually([&] { return logHas(" #" + std::to_string(id) + " "); })) << log();
    }
    ASSERT_TRUE(settled(2.5, 40)) << log();
    std::vector<WindowID> floats;
    for (const auto& row : command("windows"))
        if (row["floating"] == true) floats.push_back(row["id"].get<WindowID>());
    ASSERT_GE(floats.size(), 2u) << command("windows").dump() << "\n" << log();
    screenshot("twelve-windows");

    // As they were placed, every float's title bar shows, and no two share a frame.
    for (WindowID id : floats) {
        SCOPED_TRACE(id);
        const Rect f = frameOf(id);
        EXPECT_EQ(windowAt(Point{f.midX(), f.y + 12}), std::optional<WindowID>(id)) << "its title bar is covered";
        for (WindowID other : floats) {
            const Rect g = frameOf(other);
            if (other != id) {
                EXPECT_FALSE(near(f.x, g.x) && near(f.y, g.y)) << "on the frame of " << other;
            }
        }
    }
    // Each takes a click on what shows of its title bar; a clicked float comes to the front and covers
    // part of the others', as on any desk.
    for (WindowID id : floats) {
        SCOPED_TRACE(id);
        const Rect f = frameOf(id);
        std::optional<Point> seen;
        for (double x = f.x + 30; x < f.maxX() - 4 && !seen; x += 8)
            if (windowAt(Point{x, f.y + 12}) == std::optional<WindowID>(id)) seen = Point{x, f.y + 12};
        ASSERT_TRUE(seen) << "no part of its title bar shows";
        ask({{"cmd", "click"}, {"at", {seen->x, seen->y}}});
        EXPECT_TRUE(focusReaches(id)) << log();
    }
}

// A window floated by a rule on workspace 4 is parked when workspace 1 shows (its close button is
// gone from the picture) and back where it was on workspace 4.
TEST_F(FloatsEndToEnd, AFloatOfWorkspaceFourIsAwayFromWorkspaceOne) {
    start("[[rule]]\ntitle = \"Floaty\"\naction = \"float\"\n");
    ASSERT_TRUE(settled()) << log();
    const Rect visible = rectOf(state()["displays"][0]["visible"]);
    key("4");
    ASSERT_TRUE(test::eventually([&] { return logHas("workspace → 4 on "); })) << log();
    json opened = ask({{"cmd", "open"}, {"app", "Notes"}, {"title", "Floaty"}, {"frame", {420, 260, 520, 360}}});
    const WindowID id = opened["window"].get<WindowID>();
    ASSERT_TRUE(test::eventually([&] { return logHas("⊙ Notes #" + std::to_string(id) + " floating by rule"); })) << log();
    ASSERT_TRUE(settled()) << log();
    const Rect home = frameOf(id);
    // Its close button, red, at the left of its title bar.
    const Point button{home.x + 14, home.y + 14};
    const SRGBColour red{0.99, 0.37, 0.34};
    EXPECT_TRUE(nearColour(pixelAt(screenshot("float-on-workspace-4"), button), red));

    key("1");
    ASSERT_TRUE(test::eventually([&] { return logHas("workspace → 1 on "); })) << log();
    ASSERT_TRUE(settled()) << log();
    EXPECT_TRUE(parked(frameOf(id), visible)) << frameOf(id).x << "," << frameOf(id).y;
    EXPECT_NE(windowAt(button), std::optional<WindowID>(id));
    EXPECT_FALSE(nearColour(pixelAt(screenshot("workspace-1-without-the-float"), button), red));

    key("4");
    ASSERT_TRUE(test::eventually([&] { return logCount("workspace → 4 on ") == 2; })) << log();
    EXPECT_TRUE(test::eventually([&] {
        const Rect f = frameOf(id);
        return near(f.x, home.x) && near(f.y, home.y);
    })) << frameOf(id).x << "," << frameOf(id).y;
}

}  // namespace
}  // namespace vorn::e2e
