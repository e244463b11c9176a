// Moving windows with the mouse on a real display, as xdotool's presses and moves do it: a client that
// draws its own title bar asks the window manager to take its drag over (_NET_WM_MOVERESIZE), and a
// float then follows the pointer, or grows from its corner, until the button comes up; a tile follows
// it too, and trades places with the tile it is dropped on or goes back to its slot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Drags : public VornOnXvfb {
protected:
    bool xdotool(const std::vector<std::string>& args) { return tool("/usr/bin/xdotool", args).has_value(); }
    bool pointerTo(CGPoint p) { return xdotool({"mousemove", std::to_string(int(p.x)), std::to_string(int(p.y))}); }
    // Moves the pointer to `p` (and a pixel beside it, so that each try is a move) until `done` holds:
    // the window manager takes a drag over a moment after the press, and a move before that is the
    // client's.
    bool dragTo(CGPoint p, const std::function<bool()>& done) {
        return within(20, [&] {
            pointerTo(CGPoint(p.x + 1, p.y + 1));
            pointerTo(p);
            return done();
        });
    }
    // Whether the pointer is free: no program holds it grabbed (the test takes it and lets go).
    bool pointerFree() {
        auto* r = xcb_grab_pointer_reply(own_, xcb_grab_pointer(own_, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                                XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                                         nullptr);
        const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        xcb_ungrab_pointer(own_, XCB_CURRENT_TIME);
        xcb_flush(own_);
        return free;
    }
    // Vorn with two clients of ours tiled side by side ("one" with `oneArgs` more); false when they
    // never stand in their slots.
    bool twoTiles(uint32_t& one, uint32_t& two, std::vector<std::string> oneArgs = {}) {
        if (!startVornOnServer()) return false;
        oneArgs.insert(oneArgs.begin(), {"--title", "one"});
        one = ours(oneArgs);
        two = ours({"--title", "two"});
        json s;
        std::string why;
        return one && two && tiledInSlots(2, s, why);
    }
    // A client of ours with a header bar, floating as a utility window does; its window once shown.
    uint32_t headerBarFloat() {
        const uint32_t w = ours({"--title", "palette", "--type", "UTILITY", "--size", "300x200", "--pos", "400,300", "--header-bar"});
        if (!w || !within(20, [&] { return viewable(w) && windowsOf(state()).count(w) > 0; })) return 0;
        return w;
    }
};

TEST_F(X11Drags, AHeaderBarDragMovesAndResizesAFloatUntilTheButtonComesUp) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const uint32_t w = headerBarFloat();
    ASSERT_TRUE(w) << log();
    const CGRect start = geometry(w);

    // A press in the header bar, the pointer 150 right and 100 down: the window goes with it.
    const CGPoint grip(start.minX() + 100, start.minY() + 20);
    ASSERT_TRUE(pointerTo(grip));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    const CGRect moved(start.minX() + 150, start.minY() + 100, start.width(), start.height());
    EXPECT_TRUE(dragTo(CGPoint(grip.x + 150, grip.y + 100), [&] { return geometry(w) == moved; }))
        << "at " << geometry(w).minX() << "," << geometry(w).minY() << "\n" << log();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    // Up: the drag is over, the pointer free, and a move no longer carries the window.
    EXPECT_TRUE(within(10, [&] { return pointerFree(); })) << "the pointer stayed grabbed";
    ASSERT_TRUE(pointerTo(CGPoint(grip.x + 10, grip.y + 10)));
    EXPECT_FALSE(within(1, [&] { return geometry(w) != moved; })) << "the window followed the pointer after the release";

    // A press in its bottom-right corner: the window grows with the pointer, its top-left corner kept.
    const CGPoint corner(moved.maxX() - 10, moved.maxY() - 10);
    ASSERT_TRUE(pointerTo(corner));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    EXPECT_TRUE(dragTo(CGPoint(corner.x + 60, corner.y + 40), [&] {
        return geometry(w) == CGRect(moved.minX(), moved.minY(), moved.width() + 60, moved.height() + 40);
    })) << geometry(w).width() << "x" << geometry(w).height() << "\n" << log();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_TRUE(within(10, [&] { return pointerFree(); }));
    // The desk knows where the window is now.
    EXPECT_TRUE(within(10, [&] { return rectOf(windowsOf(state())[w]["frame"]).origin == moved.origin; })) << state().dump();
}

// A tile dragged by its header bar is the user's hand on it: it follows the pointer, and where the
// button comes up it trades places with the tile there, or goes back into its slot over no other tile.
TEST_F(X11Drags, AHeaderBarDragOfATileTradesWithTheTileItIsDroppedOnOrGoesBack) {
    const std::string presses = home() + "/presses";
    uint32_t one = 0, two = 0;
    ASSERT_TRUE(twoTiles(one, two, {"--header-bar", "--log", presses})) << log();
    const CGRect slotOne = geometry(one), slotTwo = geometry(two);

    struct Drop {
        const char* where;
        std::function<CGPoint(CGPoint grip)> to;  // where the pointer lets go, from the grip
        CGRect oneEnds, twoEnds;
    };
    const Drop drops[] = {
        // A little way down its own slot: nothing there to trade with.
        {"within its own slot", [](CGPoint g) { return CGPoint(g.x + 40, g.y + 60); }, slotOne, slotTwo},
        // Its middle over the other tile's middle.
        {"on the other tile",
         [&](CGPoint g) { return CGPoint(g.x + slotTwo.midX() - slotOne.midX(), g.y + slotTwo.midY() - slotOne.midY()); },
         slotTwo, slotOne},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.where);
        const CGRect from = geometry(one);
        const CGPoint grip(from.minX() + 60, from.minY() + 20);
        const size_t pressesBefore = readWholeFile(presses).value_or("").size();
        ASSERT_TRUE(pointerTo(grip));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        // The client had the press, and asked for the drag.
        ASSERT_TRUE(within(20, [&] { return readWholeFile(presses).value_or("").size() > pressesBefore; })) << log();
        const CGPoint to = drop.to(grip);
        // The tile follows the pointer while the button is down.
        EXPECT_TRUE(dragTo(to, [&] { return geometry(one).origin == CGPoint(from.minX() + to.x - grip.x, from.minY() + to.y - grip.y); }))
            << "at " << geometry(one).minX() << "," << geometry(one).minY() << "\n" << log();
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        EXPECT_TRUE(within(20, [&] { return geometry(one) == drop.oneEnds && geometry(two) == drop.twoEnds; }))
            << "one at " << geometry(one).minX() << "," << geometry(one).minY() << ", two at " << geometry(two).minX() << ","
            << geometry(two).minY() << "\n" << log();
        EXPECT_TRUE(within(10, [&] { return pointerFree(); })) << "the pointer stayed grabbed";
    }
    // The pointer works as before: a click on the other tile gives it the keys.
    const CGRect other = geometry(two);
    ASSERT_TRUE(click(other.midX(), other.midY()));
    EXPECT_TRUE(within(10, [&] { return activeWindow() == two; })) << log();
}

// The hyper chord held (ctrl+alt+super: super is the Mac's command), a press anywhere on a window
// picks it up: a float goes where the pointer takes it and stays where it is dropped; a tile dropped on
// another tile trades places with it.
TEST_F(X11Drags, AHyperDragMovesAFloatAndTradesATile) {
    uint32_t one = 0, two = 0;
    ASSERT_TRUE(twoTiles(one, two)) << log();
    const CGRect slotOne = geometry(one), slotTwo = geometry(two);
    // A window of one size, far wider than the slot it would get: the desk floats it, centred.
    const uint32_t palette = ours({"--title", "palette", "--min", "1000x300", "--max", "1000x300", "--size", "1000x300"});
    ASSERT_TRUE(palette && within(20, [&] { return log().find("refused size") != std::string::npos; })) << log();
    ASSERT_TRUE(within(20, [&] { return geometry(one) == slotOne && geometry(two) == slotTwo; })) << log();
    // Where the desk put it: the middle of the display's visible frame.
    const CGRect visible = rectOf(state()["displays"][0]["visible"]);
    ASSERT_TRUE(within(20, [&] {
        const CGRect f = geometry(palette);
        return std::abs(f.midX() - visible.midX()) <= 1 && std::abs(f.midY() - visible.midY()) <= 1;
    })) << geometry(palette).minX() << "," << geometry(palette).minY() << "\n" << log();
    const CGRect start = geometry(palette);

    ASSERT_TRUE(xdotool({"keydown", "ctrl+alt+super"}));
    // In the float's middle, away from any edge or header: the whole window is a handle.
    const CGPoint grip(start.midX(), start.midY());
    ASSERT_TRUE(pointerTo(grip));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    const CGRect moved(start.minX() + 150, start.minY() + 100, start.width(), start.height());
    EXPECT_TRUE(dragTo(CGPoint(grip.x + 150, grip.y + 100), [&] { return geometry(palette) == moved; }))
        << "at " << geometry(palette).minX() << "," << geometry(palette).minY() << "\n" << log();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_FALSE(within(1, [&] { return geometry(palette) != moved; })) << "the float did not stay where it was dropped";
    EXPECT_TRUE(within(10, [&] { return geometry(one) == slotOne && geometry(two) == slotTwo; })) << "a tile moved";

    // A tile, picked up above the float, dropped with its middle on the other tile.
    const CGPoint onOne(slotOne.minX() + 30, slotOne.minY() + 30);
    ASSERT_TRUE(pointerTo(onOne));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    const CGPoint to(onOne.x + slotTwo.midX() - slotOne.midX(), onOne.y + slotTwo.midY() - slotOne.midY());
    EXPECT_TRUE(dragTo(to, [&] { return geometry(one).origin == CGPoint(slotOne.minX() + to.x - onOne.x, slotOne.minY() + to.y - onOne.y); }))
        << "at " << geometry(one).minX() << "," << geometry(one).minY() << "\n" << log();
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(xdotool({"keyup", "ctrl+alt+super"}));
    EXPECT_TRUE(within(20, [&] { return geometry(one) == slotTwo && geometry(two) == slotOne; }))
        << "one at " << geometry(one).minX() << "," << geometry(one).minY() << "\n" << log();
}

}  // namespace
}  // namespace vorn::test
