// The user's own drags of a tile at the running vorn, in many small steps as a hand makes them: a
// drag of a tile's corner across its inner edge moves the split by the whole drag, one down its
// outer edge snaps back once, and a drag by the title bar onto another tile trades the two where
// the drag ends.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tests/e2e/TilingUser.h"

namespace vorn::e2e {
namespace {

using nlohmann::json;

struct UserDragsEndToEnd : TilingUser {
    // The tiles as they rest after the start, by window.
    std::map<WindowID, Rect> tiles;

    // Starts on a desk whose applications take any size and waits for its tiles to come to rest.
    void startTiled() {
        start("", "calm-desk.json");
        ASSERT_TRUE(settled()) << log();
        for (const json& w : deskWindows())
            if (w["own"] == false && w["layer"] == 0 && w["onScreen"] == true && w["app"] != "Dock")
                tiles[w["window"].get<WindowID>()] = rectOf(w["frame"]);
        ASSERT_EQ(tiles.size(), 5u) << log();
    }
    std::string appOf(WindowID id) {
        auto w = window(id);
        return w ? (*w)["app"].get<std::string>() : std::string();
    }
    // Waits until window `id` rests at `want`.
    bool restsAt(WindowID id, const Rect& want) {
        return test::eventually([&] {
            const Rect f = frameOf(id);
            return near(f.x, want.x) && near(f.y, want.y) && near(f.w, want.w) && near(f.h, want.h);
        }, 20);
    }
};

std::string describe(const Rect& r) { return fmt::format("{},{} {}×{}", r.x, r.y, r.w, r.h); }

// A tile whose right edge borders another tile and whose bottom edge is the outer band: its resize
// corner, dragged right in 20 steps of 5 points, moves the split 100 points; dragged down in 20
// steps, it snaps back, told once.
TEST_F(UserDragsEndToEnd, ACornerDraggedInTwentyStepsActsOnWhereTheDragEnds) {
    ASSERT_NO_FATAL_FAILURE(startTiled());
    double bottom = 0;
    for (const auto& [id, f] : tiles) bottom = std::max(bottom, f.maxY());
    std::optional<WindowID> picked, beside;
    for (const auto& [id, f] : tiles) {
        if (!near(f.maxY(), bottom)) continue;
        for (const auto& [other, g] : tiles)
            if (other != id && g.x > f.maxX() && g.x - f.maxX() < 30 && g.y < f.maxY() && g.maxY() > f.y) {
                picked = id;
                beside = other;
            }
        if (picked) break;
    }
    ASSERT_TRUE(picked && beside) << "no tile with a tile right of it and the outer band below";
    const WindowID tile = *picked;
    const Rect start = tiles.at(tile), next = tiles.at(*beside);
    const std::string app = appOf(tile);
    // Inside the window's resize corner, beyond the reach of the bar in the gap beside it.
    const Point corner{start.maxX() - 9, start.maxY() - 9};

    ask({{"cmd", "drag"}, {"from", {corner.x, corner.y}}, {"to", {corner.x + 100, corner.y}}, {"steps", 20}});
    ASSERT_TRUE(test::eventually([&] { return logHas("⇔ " + app + " resized right edge by 100 → bar "); })) << log();
    const Rect wider{start.x, start.y, start.w + 100, start.h};
    EXPECT_TRUE(restsAt(tile, wider)) << describe(frameOf(tile));
    EXPECT_TRUE(restsAt(*beside, Rect{next.x + 100, next.y, next.w - 100, next.h})) << describe(frameOf(*beside));
    EXPECT_EQ(logCount(" resized right edge by "), 1u) << log();
    ASSERT_TRUE(settled()) << log();
    screenshot("edge-drag");

    const Point moved{wider.maxX() - 9, wider.maxY() - 9};
    ask({{"cmd", "drag"}, {"from", {moved.x, moved.y}}, {"to", {moved.x, moved.y + 80}}, {"steps", 20}});
    ASSERT_TRUE(test::eventually([&] { return logHas("↩ " + app + " resized on the outer band → snap back"); })) << log();
    EXPECT_TRUE(restsAt(tile, wider)) << describe(frameOf(tile));
    EXPECT_EQ(logCount(" resized on the outer band → snap back"), 1u) << log();
}

// The top-left tile taken by its title bar and dropped, in 15 steps, with its centre on the
// bottom-right tile, after passing over others: the two trade slots.
TEST_F(UserDragsEndToEnd, ATitleBarDragInFifteenStepsTradesWithTheTileWhereItEnds) {
    ASSERT_NO_FATAL_FAILURE(startTiled());
    auto corner = [&](int sign) {
        WindowID best = tiles.begin()->first;
        for (const auto& [id, f] : tiles)
            if (sign * (f.x + f.y) > sign * (tiles.at(best).x + tiles.at(best).y)) best = id;
        return best;
    };
    const WindowID first = corner(-1), last = corner(1);
    ASSERT_NE(first, last);
    const Rect from = tiles.at(first), to = tiles.at(last);
    const Point grip{from.midX(), from.y + 10};
    const Point drop{grip.x + to.midX() - from.midX(), grip.y + to.midY() - from.midY()};
    ask({{"cmd", "drag"}, {"from", {grip.x, grip.y}}, {"to", {drop.x, drop.y}}, {"steps", 15}});
    const std::string line = "⇄ " + appOf(first) + " ⇔ " + appOf(last);
    ASSERT_TRUE(test::eventually([&] { return logHas(line); })) << log();
    EXPECT_TRUE(restsAt(first, to)) << describe(frameOf(first));
    EXPECT_TRUE(restsAt(last, from)) << describe(frameOf(last));
    EXPECT_EQ(logCount("⇄ "), 1u) << log();
    screenshot("title-drag");
}

}  // namespace
}  // namespace vorn::e2e
