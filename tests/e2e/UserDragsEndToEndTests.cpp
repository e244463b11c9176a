// The user's own drags of a tile at the running vorn, in many small steps as a hand makes them: a
// drag of a tile's corner across its inner edge moves the split by the whole drag, one down its
// outer edge snaps back once, and a drag by the title bar onto another tile trades the two where
// the drag ends.
#include <gtest/gtest.h>

#include "VornCore/windows/HandleBar.h"
#include "tests/e2e/TilingUser.h"

namespace vorn::e2e {
namespace {

using nlohmann::json;

struct UserDragsEndToEnd : TilingUser {
    Rect area;
    std::vector<WindowID> order;
    DwindleTree tree;
    FrameMap slots;

    // Starts on a desk whose applications take any size and waits for its tiles to rest in the
    // model's slots.
    void startTiled() {
        start("", "calm-desk.json");
        std::string why;
        ASSERT_TRUE(test::eventually([&] {
            json now = state();
            TiledDesk desk = readDesk(now, log());
            if (desk.windows.size() < 5 || !tiled(desk, &why)) return false;
            area = tilingArea(now);
            return true;
        }, 30)) << why << "\n" << log();
        ASSERT_TRUE(settled()) << log();
        order = tiledOrder(log());
        tree = placedTree(area, order);
        slots = tree.arrange(area, kGaps).frames;
    }
    // Waits until every tile rests in `expected` (refusing applications by their origin alone).
    bool tiledAs(const FrameMap& expected, std::string* why) {
        return test::eventually([&] {
            TiledDesk desk = readDesk(state(), log());
            desk.slots = expected;
            return tiled(desk, why);
        }, 20);
    }
    std::string appOf(WindowID id) {
        auto w = window(id);
        return w ? (*w)["app"].get<std::string>() : std::string();
    }
};

// A tile whose right edge is a split and whose bottom edge the outer band: its resize corner,
// dragged right in 20 steps of 5 points, moves the split 100 points; dragged down, it snaps back,
// told once.
TEST_F(UserDragsEndToEnd, ACornerDraggedInTwentyStepsActsOnWhereTheDragEnds) {
    startTiled();
    std::optional<WindowID> picked;
    std::optional<HandleBar> rail;
    const double bottom = area.maxY() - kGaps.outer;
    for (WindowID id : order) {
        const Rect s = slots.at(id);
        if (std::abs(s.maxY() - bottom) > 1) continue;
        for (const HandleBar& bar : HandleBar::fromArrangement(tree.arrange(area, kGaps), kGaps.inner, "main"))
            if (!bar.horizontal && std::abs(bar.rect.x - s.maxX()) < 1 && bar.rect.y <= s.midY() && bar.rect.maxY() >= s.midY()) {
                picked = id;
                rail = bar;
            }
        if (picked) break;
    }
    ASSERT_TRUE(picked && rail) << "no tile with a split right of it and the outer band below";
    const WindowID tile = *picked;
    const Rect slot = slots.at(tile);
    const std::string app = appOf(tile);
    // Inside the window's corner, beyond the reach of the bar in the gap beside it.
    const Point corner{slot.maxX() - 9, slot.maxY() - 9};

    ask({{"cmd", "drag"}, {"from", {corner.x, corner.y}}, {"to", {corner.x + 100, corner.y}}, {"steps", 20}});
    const std::string line = "⇔ " + app + " resized right edge by 100 → bar " + std::to_string(rail->tag);
    ASSERT_TRUE(test::eventually([&] { return logHas(line); })) << log();
    tree.resize(rail->tag, 100);
    const FrameMap resized = tree.arrange(area, kGaps).frames;
    std::string why;
    EXPECT_TRUE(tiledAs(resized, &why)) << why << "\n" << log();
    EXPECT_EQ(logCount(" resized right edge by "), 1u) << log();
    ASSERT_TRUE(settled()) << log();

    const Rect now = resized.at(tile);
    const Point moved{now.maxX() - 9, now.maxY() - 9};
    ask({{"cmd", "drag"}, {"from", {moved.x, moved.y}}, {"to", {moved.x, moved.y + 80}}, {"steps", 20}});
    ASSERT_TRUE(test::eventually([&] { return logHas("↩ " + app + " resized on the outer band → snap back"); })) << log();
    EXPECT_TRUE(tiledAs(resized, &why)) << why << "\n" << log();
    EXPECT_EQ(logCount(" resized on the outer band → snap back"), 1u) << log();
    screenshot("edge-drag");
}

// The first tile taken by its title bar and dropped, in 15 steps, with its centre on the last tile:
// the two trade slots.
TEST_F(UserDragsEndToEnd, ATitleBarDragInFifteenStepsTradesWithTheTileWhereItEnds) {
    startTiled();
    const WindowID first = order.front(), last = order.back();
    const Rect from = slots.at(first), to = slots.at(last);
    const Point grip{from.midX(), from.y + 10};
    const Point drop{grip.x + to.midX() - from.midX(), grip.y + to.midY() - from.midY()};
    ask({{"cmd", "drag"}, {"from", {grip.x, grip.y}}, {"to", {drop.x, drop.y}}, {"steps", 15}});
    const std::string line = "⇄ " + appOf(first) + " ⇔ " + appOf(last);
    ASSERT_TRUE(test::eventually([&] { return logHas(line); })) << log();
    FrameMap traded = slots;
    std::swap(traded.at(first), traded.at(last));
    std::string why;
    EXPECT_TRUE(tiledAs(traded, &why)) << why << "\n" << log();
    EXPECT_EQ(logCount(line), 1u) << log();
    screenshot("title-drag");
}

}  // namespace
}  // namespace vorn::e2e
