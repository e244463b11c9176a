// Moving windows with the mouse on a real display, as xdotool's presses and moves do it: a client that
// draws its own title bar asks the window manager to take its drag over (_NET_WM_MOVERESIZE), and a
// float then follows the pointer, or grows from its corner, until the button comes up; a tile asked
// the same keeps its slot and leaves the pointer free.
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

TEST_F(X11Drags, AHeaderBarDragOfATileLeavesItInItsSlotAndThePointerFree) {
    ASSERT_TRUE(startVornOnServer()) << log();
    const std::string presses = home() + "/presses";
    const uint32_t one = ours({"--title", "one", "--header-bar", "--log", presses});
    const uint32_t two = ours({"--title", "two"});
    ASSERT_TRUE(one && two);
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(2, s, why)) << why << "\n" << log();
    const CGRect slot = geometry(one);

    const CGPoint grip(slot.minX() + 60, slot.minY() + 20);
    ASSERT_TRUE(pointerTo(grip));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    // The client had the press, and asked for the drag.
    ASSERT_TRUE(within(20, [&] { return readWholeFile(presses).value_or("").find("button 1") != std::string::npos; })) << log();
    ASSERT_TRUE(pointerTo(CGPoint(grip.x + 200, grip.y + 150)));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    EXPECT_FALSE(within(1, [&] { return geometry(one) != slot; })) << "the tile left its slot";
    EXPECT_TRUE(pointerFree());
    // The pointer works as before: a click on the other tile gives it the keys.
    const CGRect other = geometry(two);
    ASSERT_TRUE(click(other.midX(), other.midY()));
    EXPECT_TRUE(within(10, [&] { return activeWindow() == two; })) << log();
}

}  // namespace
}  // namespace vorn::test
