// Focus at the running vorn as a tiling user meets it: a window that comes forward pulls the view to
// its workspace only when it is the window that has the focus (not the application's previous one),
// and in the plain look the focus ring runs round the focused tile, in sight, and moves with every
// focus change.
#include <gtest/gtest.h>

#include "VornCore/theme/Palette.h"
#include "tests/e2e/TilingUser.h"

namespace vorn::e2e {
namespace {

using nlohmann::json;
using FocusEndToEnd = TilingUser;

Point centreOf(const Rect& r) { return Point{r.midX(), r.midY()}; }

// A frame mostly inside the visible frame: not parked.
bool inSight(const Rect& frame, const Rect& visible) {
    const double w = std::min(frame.maxX(), visible.maxX()) - std::max(frame.x, visible.x);
    const double h = std::min(frame.maxY(), visible.maxY()) - std::max(frame.y, visible.y);
    return w > 0 && h > 0 && w * h > 0.75 * frame.w * frame.h;
}

// Safari has a window on workspace 2 that it focused last and one in sight on workspace 1: a click
// on the one in sight keeps workspace 1 and that window where it is. On a desk whose windows take
// any size: on the default one the Safari left behind may get a slot below its minimum height, and
// stands out of sight below it, unmoving, until the healing swaps it several seconds later.
TEST_F(FocusEndToEnd, AClickOnAWindowInSightKeepsItsWorkspace) {
    start("", "calm-desk.json");
    ASSERT_TRUE(settled()) << log();
    const std::vector<WindowID> safari = windowsOf("Safari");
    ASSERT_EQ(safari.size(), 2u);
    const WindowID away = safari[1], here = safari[0];
    const WindowID other = windowsOf("Terminal").front();
    // Safari comes forward at start with one of its windows focused: another application's first,
    // so that the focus is seen to move to the window sent away.
    ask({{"cmd", "focus"}, {"window", other}});
    ASSERT_TRUE(focusReaches(other)) << log();
    ask({{"cmd", "focus"}, {"window", away}});
    ASSERT_TRUE(focusReaches(away)) << log();
    key("2", {"ctrl", "alt", "cmd", "shift"});
    ASSERT_TRUE(test::eventually([&] { return logHas("⇒ Safari to workspace 2"); })) << log();
    ASSERT_TRUE(settled()) << log();
    const Rect visible = rectOf(state()["displays"][0]["visible"]);
    ASSERT_FALSE(inSight(frameOf(away), visible));

    // Another application first, then the Safari window in sight.
    ask({{"cmd", "click"}, {"at", {centreOf(frameOf(other)).x, centreOf(frameOf(other)).y}}});
    ASSERT_TRUE(focusReaches(other)) << log();
    const Rect clicked = frameOf(here);
    ask({{"cmd", "click"}, {"at", {centreOf(clicked).x, centreOf(clicked).y}}});
    ASSERT_TRUE(focusReaches(here)) << log();

    EXPECT_FALSE(test::eventually([&] { return logHas("follow: "); }, 2)) << log();
    EXPECT_EQ(workspace(), 1);
    EXPECT_TRUE(inSight(frameOf(here), visible)) << frameOf(here).x << "," << frameOf(here).y;
    EXPECT_FALSE(inSight(frameOf(away), visible));
}

// On an empty workspace 3 the user opens a new Notes window: it is tiled there and the view stays.
TEST_F(FocusEndToEnd, ANewWindowOnAnEmptyWorkspaceKeepsTheViewThere) {
    start();
    ASSERT_TRUE(settled()) << log();
    key("3");
    ASSERT_TRUE(test::eventually([&] { return logHas("workspace → 3 on "); })) << log();
    json opened = ask({{"cmd", "open"}, {"app", "Notes"}, {"title", "Fresh note"}, {"frame", {300, 200, 700, 500}}});
    const WindowID note = opened["window"].get<WindowID>();
    ASSERT_TRUE(test::eventually([&] { return logHas("+ Notes #" + std::to_string(note) + " "); })) << log();

    EXPECT_FALSE(test::eventually([&] { return logHas("follow: "); }, 2)) << log();
    EXPECT_EQ(workspace(), 3);
    const Rect visible = rectOf(state()["displays"][0]["visible"]);
    ASSERT_TRUE(settled()) << log();
    EXPECT_TRUE(inSight(frameOf(note), visible)) << frameOf(note).x << "," << frameOf(note).y;
    screenshot("new-note-on-workspace-3");
}

// The plain look: the tiles take the visible frame, and the focused one has a ring of the look's
// accent in the gap round it. A click on another tile moves the ring there at once.
TEST_F(FocusEndToEnd, ThePlainLooksFocusRingFollowsTheFocus) {
    start("[chrome]\nplain = true\n", "calm-desk.json");
    ASSERT_TRUE(settled()) << log();
    const SRGBColour ring = Palette::find("Coral")->accents[0];
    // The ring's line runs two points outside the tile's edge: the mid-points of the left, right and
    // top sides (the tile's own shadow falls on the bottom one).
    auto ringSides = [](const Rect& f) {
        return std::vector<Point>{{f.x - 2, f.midY()}, {f.maxX() + 2, f.midY()}, {f.midX(), f.y - 2}};
    };
    auto ringed = [&](const Image& shot, const Rect& f) {
        int seen = 0;
        for (Point p : ringSides(f)) seen += nearColour(pixelAt(shot, p), ring) ? 1 : 0;
        return seen;
    };
    std::vector<WindowID> tiles;
    for (const char* app : {"Terminal", "Notes", "Finder"}) tiles.push_back(windowsOf(app).front());
    for (WindowID target : tiles) {
        SCOPED_TRACE(target);
        const Rect f = frameOf(target);
        ask({{"cmd", "click"}, {"at", {f.midX(), f.midY()}}});
        ASSERT_TRUE(focusReaches(target)) << log();
        Image shot;
        const bool shown = test::eventually([&] {
            shot = screenshot("plain-ring");
            return ringed(shot, f) == 3;
        }, 5);
        EXPECT_TRUE(shown) << "ring sides seen: " << ringed(shot, f);
        for (WindowID other : tiles) {
            if (other != target) {
                EXPECT_EQ(ringed(shot, frameOf(other)), 0) << "no ring round " << other;
            }
        }
    }
}

}  // namespace
}  // namespace vorn::e2e
