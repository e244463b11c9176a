// Floating windows at the running vorn: windows that fit no slot float where each can be seen and
// clicked, and a float belongs to the workspace it was made on, like a tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "tests/e2e/TilingUser.h"

namespace vorn::e2e {
namespace {

using nlohmann::json;

struct FloatsEndToEnd : TilingUser {
    // A point of window `id`'s title bar, right of its buttons, where it is the front-most window;
    // with `slots`, one in the gap between them (over a resize bar) when there is such a point.
    std::optional<Point> titleBarInSight(WindowID id, const std::vector<Rect>& slots = {}) {
        const Rect f = frameOf(id);
        std::optional<Point> seen;
        for (double x = f.x + 70; x < f.maxX() - 4; x += 4) {
            const Point p{x, f.y + 12};
            if (windowAt(p) != std::optional<WindowID>(id)) continue;
            if (!seen) seen = p;
            if (std::none_of(slots.begin(), slots.end(), [&](const Rect& slot) { return slot.contains(p); }))
                return p;
        }
        return seen;
    }
    // The window vorn's `focus` events last named, read up to now: a click on the window that has
    // the focus already moves no focus and brings no event.
    std::optional<WindowID> lastFocus;
    std::optional<WindowID> focusNow() {
        while (auto line = focusEvents->nextLine(0.05))
            if ((*line)["type"] == "focus") lastFocus = (*line)["data"]["window_id"].get<WindowID>();
        return lastFocus;
    }
    // The desk's stacking (front to back) unchanged between two reads `quiet` seconds apart: the
    // raises after a click have landed.
    bool stackSettled(double quiet = 0.8) {
        auto stack = [&] {
            std::vector<WindowID> out;
            for (const auto& w : appWindows()) out.push_back(w["window"].get<WindowID>());
            return out;
        };
        auto since = std::chrono::steady_clock::now();
        auto last = stack();
        return test::eventually([&] {
            auto now = stack();
            if (now != last) {
                last = std::move(now);
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since >= std::chrono::duration<double>(quiet);
        });
    }
    std::vector<Rect> tileSlots() {
        std::vector<Rect> out;
        for (const auto& row : command("windows"))
            if (row["floating"] == false && row.contains("slot"))
                out.push_back(Rect{row["slot"]["x"].get<double>(), row["slot"]["y"].get<double>(),
                                   row["slot"]["w"].get<double>(), row["slot"]["h"].get<double>()});
        return out;
    }
    // Every tile of the shown workspace is where its slot is, as the health pass judges it: its
    // size within 40 points, its place within 3.
    bool tilesHoldTheirSlots(std::string& why) {
        for (const auto& row : command("windows")) {
            if (row["floating"] == true || !row.contains("slot")) continue;
            const json& slot = row["slot"];
            const Rect f = frameOf(row["id"].get<WindowID>());
            const double w = slot["w"].get<double>(), h = slot["h"].get<double>();
            if (std::abs(f.w - w) > 40 || std::abs(f.h - h) > 40 || std::abs(f.x - slot["x"].get<double>()) > 3 ||
                std::abs(f.y - slot["y"].get<double>()) > 3) {
                why = row.dump() + " at " + std::to_string(f.w) + "×" + std::to_string(f.h);
                return false;
            }
        }
        return true;
    }
};

// At most a quarter of the frame inside the visible frame: parked.
bool parked(const Rect& frame, const Rect& visible) {
    const double w = std::min(frame.maxX(), visible.maxX()) - std::max(frame.x, visible.x);
    const double h = std::min(frame.maxY(), visible.maxY()) - std::max(frame.y, visible.y);
    return w <= 0 || h <= 0 || w * h <= 0.25 * frame.w * frame.h;
}

// Twelve windows on the default desk: those whose applications refuse the slots left float, and
// every float's title bar shows and takes a click — also where it lies over a resize bar between
// two tiles, which must not take the press from it.
TEST_F(FloatsEndToEnd, TwelveWindowsLeaveEveryFloatInSight) {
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
    // At rest: every tile holds its slot. A tile that keeps refusing a slot too small for it is
    // snapped back, re-organised round and at last detached as a float, which takes a while.
    std::string why;
    ASSERT_TRUE(test::eventually([&] { return tilesHoldTheirSlots(why); }, 60)) << why << "\n" << log();
    ASSERT_TRUE(settled(2.5, 40)) << log();
    ASSERT_TRUE(stackSettled()) << log();
    std::vector<WindowID> floats;
    for (const auto& row : command("windows"))
        if (row["floating"] == true) floats.push_back(row["id"].get<WindowID>());
    ASSERT_GE(floats.size(), 2u) << command("windows").dump() << "\n" << log();
    screenshot("twelve-windows");

    // As they were placed, every float shows part of its title bar, and no two share a frame.
    for (WindowID id : floats) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(titleBarInSight(id)) << "its title bar is covered";
        const Rect f = frameOf(id);
        for (WindowID other : floats) {
            const Rect g = frameOf(other);
            if (other != id) {
                EXPECT_FALSE(near(f.x, g.x) && near(f.y, g.y)) << "on the frame of " << other;
            }
        }
    }
    // Each takes a click on what shows of its title bar, where it can over the gap between two tiles
    // (a resize bar lies there). A click brings the float's application forward with all its
    // windows, as on any desk, tiles too; the other floats go up over those tiles again, the clicked
    // one staying in front, which may cover part of another float: the user works down the pile,
    // clicking the front-most float in sight not clicked yet, until each has had its click.
    const std::vector<Rect> slots = tileSlots();
    std::set<WindowID> unclicked(floats.begin(), floats.end());
    int overBars = 0;
    while (!unclicked.empty()) {
        // A float of the application in front first: its click brings no other window forward.
        std::optional<std::pair<WindowID, Point>> next;
        const json desk = state();
        for (bool sameApplication : {true, false}) {
            for (const auto& w : desk["windows"]) {
                const WindowID id = w["window"].get<WindowID>();
                if (next || !unclicked.count(id) || (sameApplication && w["pid"] != desk["frontmost"])) continue;
                if (auto seen = titleBarInSight(id, slots)) next = std::pair{id, *seen};
            }
        }
        ASSERT_TRUE(next) << "no title bar of the floats left shows";
        const auto [id, at] = *next;
        SCOPED_TRACE(id);
        overBars += std::none_of(slots.begin(), slots.end(), [&](const Rect& slot) { return slot.contains(at); });
        ask({{"cmd", "click"}, {"at", {at.x, at.y}}});
        // The float has the focus and is in front where it was clicked, also when it had the focus
        // before and lay under another application's float.
        EXPECT_TRUE(test::eventually([&] { return focusNow() == id && windowAt(at) == std::optional<WindowID>(id); }))
            << at.x << "," << at.y << " focus " << lastFocus.value_or(0) << "\n" << log();
        ASSERT_TRUE(stackSettled()) << log();
        unclicked.erase(id);
    }
    EXPECT_GE(overBars, 1) << "no float was clicked over a gap between tiles";
    screenshot("twelve-windows-clicked");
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
