// Mouse focus's readings of the window list: the front-most window, the overlays that keep focus
// where it is, and the float that buries a tile.
#include <gtest/gtest.h>

#include "VornCore/windows/MouseFocusRules.h"

namespace vorn {
namespace {

using namespace MouseFocusRules;

// Process ids: our own, some other app's, and that of the frontmost app.
constexpr int64_t kMe = 500, kOther = 700, kFront = 800;

// Number, layer, bounds, alpha and name may be missing from a listed window, so they are optional
// here. The defaults describe an opaque window of an ordinary app, and a case spells out just what
// it is about.
ListedWindow win(std::optional<uint32_t> n, int64_t pid, std::optional<int64_t> layer, std::optional<Rect> bounds,
                 std::string owner = "App", std::optional<double> alpha = 1.0, std::optional<std::string> name = {}) {
    ListedWindow w;
    w.number = n;
    w.pid = pid;
    w.layer = layer;
    w.bounds = bounds;
    w.owner = owner;
    w.alpha = alpha;
    w.name = name;
    return w;
}

// The list runs from front to back and the first window that qualifies wins, so 7 is found before
// the equally good 8. Each window ahead of it fails for one reason of its own.
TEST(MouseFocusRules, TopmostSkipsWhatCannotTakeFocus) {
    Point p{100, 100};
    Rect r{0, 0, 400, 400};
    std::vector<ListedWindow> list{
        win(1, kOther, 3, r),                 // not layer 0
        win(2, kMe, 0, r),                    // in the skip set (chrome)
        win(3, kOther, 0, std::nullopt),      // no bounds
        win(4, kOther, 0, r, "App", 0.05),    // transparent
        win(5, kOther, std::nullopt, r),      // layer missing
        win(6, kOther, 0, Rect{200, 200, 50, 50}),  // elsewhere
        win(7, kOther, 0, r),
        win(8, kOther, 0, r),
    };
    EXPECT_EQ(topmostWindow(list, p, {2}), 7u);
    EXPECT_EQ(topmostWindow({win(std::nullopt, kOther, 0, r)}, p, {}), std::nullopt) << "no number: absent";
    EXPECT_EQ(topmostWindow({}, p, {}), std::nullopt);
}

TEST(MouseFocusRules, OverlaysThatKeepFocus) {
    Point p{100, 100};
    Rect here{0, 0, 400, 400}, there{1000, 600, 100, 100}, large{0, 0, 1440, 900};
    // Our own process, the frontmost process, and the layer of pop-up menus.
    Facts f{kMe, kFront, 101};
    // The target holds the point; each case puts its windows in front of it.
    ListedWindow target = win(10, kOther, 0, here);
    struct Case {
        const char* what;
        std::vector<ListedWindow> front;
        bool blocks;
    } cases[] = {
        {"nothing in front", {}, false},
        {"pop-up menu anywhere", {win(1, kOther, 101, there)}, true},
        {"authentication agent anywhere", {win(2, kOther, 3, there, "SecurityAgent")}, true},
        {"system settings window", {win(3, kOther, 0, there, "System Settings")}, true},
        {"system panel too small to count", {win(3, kOther, 0, Rect{1000, 600, 70, 50}, "System Settings")}, false},
        {"frontmost large overlay above the band", {win(4, kFront, 1000, large)}, true},
        {"large overlay of a background app", {win(4, kOther, 1000, large)}, false},
        {"frontmost overlay too small", {win(4, kFront, 1000, Rect{0, 0, 700, 500})}, false},
        {"menu-band window holding the point", {win(5, kOther, 8, here)}, true},
        {"menu-band window elsewhere", {win(5, kOther, 8, there)}, false},
        {"our own menu-band window", {win(6, kMe, 8, here)}, false},
        {"transparent pop-up", {win(7, kOther, 101, there, "App", 0.0)}, false},
    };
    // Pop-up menus, authentication agents and system settings count even when the point is
    // elsewhere, whereas a menu-band window must hold the point. Size matters for two kinds: a 70
    // by 50 settings panel and a 700 by 500 overlay are too small to block. Transparent windows
    // and our own menu-band windows do not block.
    for (const auto& c : cases) {
        auto list = c.front;
        list.push_back(target);
        EXPECT_EQ(overlayBlocksFocus(list, p, 10u, f), c.blocks) << c.what;
    }
    // Only windows in front of the target count.
    EXPECT_FALSE(overlayBlocksFocus({target, win(1, kOther, 101, there)}, p, 10u, f));
    // Without a target number nothing marks where to stop, so the whole list is searched and the
    // pop-up behind is found.
    EXPECT_TRUE(overlayBlocksFocus({target, win(1, kOther, 101, there)}, p, std::nullopt, f)) << "no target: all count";
}

// The half is measured on the float, not on the tile. A 200 by 200 float covers a sixteenth of
// this tile and still buries it, because all of the float lies over it.
TEST(MouseFocusRules, FloatBuriesATileOnlyFromInFrontByHalfItsArea) {
    Rect tile{0, 0, 800, 800};
    // The same two windows in either order; their place in the list alone says which is in front.
    auto at = [&](Rect floatRect, bool inFront) {
        std::vector<ListedWindow> list;
        if (inFront) list.push_back(win(2, kOther, 0, floatRect));
        list.push_back(win(1, kOther, 0, tile));
        if (!inFront) list.push_back(win(2, kOther, 0, floatRect));
        return floatBuriedBy(list, 1, {2});
    };
    EXPECT_EQ(at(Rect{100, 100, 200, 200}, true), 2u) << "wholly over the tile";
    // 100 of the float's 200 points of width overlap, exactly half, and that is enough; one point
    // further right leaves 99 and is not.
    EXPECT_EQ(at(Rect{700, 0, 200, 200}, true), 2u) << "exactly half of the float over the tile";
    EXPECT_EQ(at(Rect{701, 0, 200, 200}, true), std::nullopt) << "less than half";
    EXPECT_EQ(at(Rect{100, 100, 200, 200}, false), std::nullopt) << "behind the tile";
    // Window 2 covers the tile completely but is not in the set of floats, so it is ignored.
    EXPECT_EQ(floatBuriedBy({win(2, kOther, 0, tile), win(1, kOther, 0, tile)}, 1, {}), std::nullopt);
    // Half of no area is zero, which an overlap of zero would reach, so an empty float has to be
    // ruled out separately.
    EXPECT_EQ(floatBuriedBy({win(2, kOther, 0, Rect{0, 0, 0, 10}), win(1, kOther, 0, tile)}, 1, {2}), std::nullopt)
        << "a float without area";
}

}  // namespace
}  // namespace vorn
