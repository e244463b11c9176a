// The user's resizes, moves and drags: which edge a resize moved and which split it meets, drops on
// slots and displays, full screen against a frame that fills the display, the coalesced bar drag,
// hyper drags, row drags onto cells and rows, the two-click trade and tiling a float.
#include <gtest/gtest.h>

#include "Platform/ui/Window.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/windows/DeskCommands.h"
#include "VornCore/windows/HandleBar.h"
#include "tests/Vorn/tiling/DeskInputDesk.h"

namespace vorn::test {
namespace {

// Feeds frames, points and clicks to the drag and command handlers as if the user had made them,
// then reads the outcome from the tree, the records, the log and the console's hints and flashes.
// manage() gives a test a record to work with, while real() also ties it to a window of the
// simulated desk whose frame can be read back. Slots exist only after layOut(), so tests that aim
// at a slot lay out first. Drags run as begin or start, move, end; coalesced passes and the
// trade's time-out advance with the simulated loop.
struct UserDragsTest : DeskInputDesk {
    // Two displays side by side, the second showing `shownOnSecond`.
    void twoDisplays(int shownOnSecond = 0) {
        // The displays adjoin at x = 1440, so a frame at x = 2000 lies wholly on the second one.
        desk->setDisplays({DeskHome::display(1, CGRect(0, 0, 1440, 900)), DeskHome::display(2, CGRect(1440, 0, 1440, 900))});
        loop.drain();
        wm->syncDisplays();
        loop.drain();
        // The pointer is taken afresh after the sync, because the manager's own order decides
        // which display comes first.
        DeskInputDesk::display = wm->displays.at(wm->displayOrder.front()).get();
        second().current = shownOnSecond;
    }
    // A window of the simulated desk under management (so that the window server lists it).
    WindowID real(const std::string& app, CGRect frame, bool floating = false) {
        pid_t pid = launch(app);
        WindowID id = open(pid, frame);
        Managed& m = manage(id, app, 0, nullptr, floating);
        // The record gets the desk window's pid, element and actor, through which the manager can
        // reach the window; the known frame starts as the one it was opened with.
        m.pid = pid;
        m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, pid, id);
        m.actor = wm->actor(pid, app);
        wm->knownFrames[id] = Rect{frame.minX(), frame.minY(), frame.width(), frame.height()};
        return id;
    }
    void settle() { advance(*wm, 0.05); }
};

TEST_F(UserDragsTest, ResizeTakesTheEdgeThatMovedMostAndTheRailWithinTheGap) {
    manage(1);
    const double gap = Theme::gapsInner;
    const Rect slotBox{100, 100, 400, 300};
    struct Case {
        const char* name;
        Rect frame;
        double railX;  // the vertical rail right of the slot
        std::string line;  // empty: nothing at all
    };
    const double atGap = slotBox.maxX() + gap;
    // An edge has to move by more than 4 pt to count, and 4.5 is printed as 4. In "the larger
    // delta wins" the left edge goes from 100 to 96 and the right one from 500 to 516, so the 16
    // on the right is used. In "equal deltas" both move by 10 and the right edge is taken. The
    // last two cases shift the rail: at 2 × gap + 1 from the slot's edge it is still met, half a
    // point further it is not.
    const Case cases[] = {
        {"4 pt is settling", {100, 100, 404, 300}, atGap, ""},
        {"4.5 pt moves the split", {100, 100, 404.5, 300}, atGap, "⇔ App resized right edge by 4 → bar 7"},
        {"the larger delta wins", {96, 100, 420, 300}, atGap, "⇔ App resized right edge by 16 → bar 7"},
        {"equal deltas: the earlier edge", {90, 100, 420, 300}, atGap, "⇔ App resized right edge by 10 → bar 7"},
        {"left has no rail: snap back", {80, 100, 420, 300}, atGap, "↩ App resized on the outer band → snap back"},
        {"bottom rail", {100, 100, 400, 330}, atGap, "⇔ App resized bottom edge by 30 → bar 8"},
        {"top has no rail", {100, 60, 400, 340}, atGap, "↩ App resized on the outer band → snap back"},
        {"rail within gap + 1", {100, 100, 430, 300}, atGap + gap + 1, "⇔ App resized right edge by 30 → bar 7"},
        {"rail beyond gap + 1", {100, 100, 430, 300}, atGap + gap + 1.5, "↩ App resized on the outer band → snap back"},
    };
    for (const auto& c : cases) {
        Arrangement arrangement;
        arrangement.frames[1] = slotBox;
        // The numbers 7 and 8 tell the rails apart: they come back in the log as the bar that was
        // moved. Nothing lies to the left or above, so those edges have no split to move.
        arrangement.rails.push_back(Rail{{c.railX, 50}, {c.railX, 450}, Rail::Kind::split, 7});
        arrangement.rails.push_back(Rail{{80, slotBox.maxY() + gap}, {600, slotBox.maxY() + gap}, Rail::Kind::split, 8});
        display->lastArrangement = arrangement;
        // Reading the lines here throws away what earlier rounds logged.
        lines();
        wm->drags->userResized(1, c.frame);
        auto said = lines();
        std::vector<std::string> drag;
        // Only the two kinds of resize line are compared, so other messages of the same call do
        // not disturb the case.
        for (const auto& l : said)
            if (l.rfind("⇔", 0) == 0 || l.rfind("↩", 0) == 0) drag.push_back(l);
        if (c.line.empty()) {
            EXPECT_TRUE(drag.empty()) << c.name;
        } else {
            EXPECT_EQ(drag, std::vector<std::string>{c.line}) << c.name;
        }
    }
}

TEST_F(UserDragsTest, ResizingAnInnerEdgeMovesTheSplitOnTheRealLayout) {
    manage(1);
    manage(2);
    layOut();
    const Rect left = slot(1), right = slot(2);
    ASSERT_LT(left.maxX(), right.minX()) << "side by side";
    wm->drags->userResizeRead(1, Rect{left.x, left.y, left.w + 4, left.h}, false, wm->windows.at(1));
    layOut();
    EXPECT_EQ(slot(1), left) << "4 pt: nothing";
    // The split has to travel by the same 120 pt as the edge, so the neighbour's left edge moves
    // too and the gap stays. The tolerance of 1 allows for rounding.
    wm->drags->userResizeRead(1, Rect{left.x, left.y, left.w + 120, left.h}, false, wm->windows.at(1));
    layOut();
    EXPECT_NEAR(slot(1).w, left.w + 120, 1);
    EXPECT_NEAR(slot(2).minX(), right.minX() + 120, 1);
}

TEST_F(UserDragsTest, FullScreenHoldsTheSlotButAFilledDisplayIsNotFullScreen) {
    manage(1);
    layOut();
    const Rect filling{0, 0, 1437, 897};
    // A copy from before any change. It is passed again once the window is away, and the missing
    // second message shows that the current record decides, not this copy.
    const Managed before = wm->windows.at(1);
    wm->drags->userResizeRead(1, filling, false, before);
    EXPECT_FALSE(wm->windows.at(1).away);
    EXPECT_FALSE(logged("went fullscreen"));
    EXPECT_FALSE(wm->knownFrames.count(1)) << "nothing learnt, nothing re-laid out";
    // The frame is the same as before; only the flag differs, so the size of the frame alone does
    // not make a window full screen.
    wm->drags->userResizeRead(1, filling, true, before);
    EXPECT_TRUE(wm->windows.at(1).away);
    EXPECT_EQ(log.count("⛶ App #1 went fullscreen — holding its slot until it comes back"), 1u);
    wm->drags->userResizeRead(1, filling, true, before);
    EXPECT_EQ(log.count("went fullscreen"), 1u) << "already away: nothing";
    // The slot is held by leaving the window in the tree while it is away.
    EXPECT_TRUE(space().tree.contains(1));
}

TEST_F(UserDragsTest, ADropOnAnotherSlotSwapsAndOnItsOwnSlotChangesNothing) {
    manage(1, "Alpha");
    manage(2, "Beta");
    layOut();
    const Rect own = slot(1), other = slot(2);
    // Moved by 30 and 20 pt, the window still lies mostly over its own slot, so there is no other
    // tile to trade with.
    wm->drags->userMoveRead(1, Rect{own.x + 30, own.y + 20, own.w, own.h});
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{1, 2}));
    EXPECT_FALSE(logged("⇄"));
    // Keeps the window's own size but puts its middle on the middle of the other slot, so the drop
    // clearly belongs there.
    wm->drags->userMoveRead(1, Rect{other.midX() - own.w / 2, other.y, own.w, own.h});
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{2, 1}));
    EXPECT_TRUE(logged("⇄ Alpha ⇔ Beta"));
    wm->drags->userMoveRead(2, std::nullopt);
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{2, 1})) << "an unreadable frame changes nothing";
}

// The tile joins the workspace the other display shows, not a hidden one with the same index.
TEST_F(UserDragsTest, ADropOnAnotherDisplayJoinsTheWorkspaceItShows) {
    // The second display shows index 2 while the first shows index 0, so a handler that kept the
    // old index would put the tile in a hidden workspace.
    twoDisplays(2);
    manage(1, "Alpha");
    manage(2, "Beta");
    space().layoutKind = LayoutKind::masterCenter;
    space().master.centre = {1, 2};
    layOut();
    wm->drags->userMoved(1, Rect{2000, 300, 400, 300});
    const Managed& moved = wm->windows.at(1);
    EXPECT_EQ(moved.display, second().key);
    EXPECT_EQ(moved.workspace, 2);
    EXPECT_TRUE(second().spaces[2]->tree.contains(1));
    EXPECT_FALSE(second().spaces[0]->tree.contains(1));
    EXPECT_FALSE(space().tree.contains(1));
    // Leaving the display also takes the window out of the centre set, or the layout would keep a
    // member that its tree no longer has.
    EXPECT_EQ(space().master.centre, (std::set<WindowID>{2}));
    EXPECT_TRUE(logged("⇢ Alpha moved to display " + second().key));
}

TEST_F(UserDragsTest, BarDragStepsMakeOneQuietPassPerIntervalAndTheSplitFollows) {
    manage(1);
    manage(2);
    layOut();
    const Rect left = slot(1);
    // The bar is a snapshot from before the drag and is reused for all the steps. Each step hands
    // over a change of 2 pt, not a position.
    auto bars = HandleBar::fromArrangement(*display->lastArrangement, Theme::gapsInner, display->key);
    ASSERT_EQ(bars.size(), 1u);
    const int before = wm->passCount();
    writes.clear();
    // 60 steps of 2 pt, 5 ms apart: 0.3 s of dragging.
    for (int step = 0; step < 60; ++step) {
        wm->drags->dragResize(bars[0], 2);
        loop.advance(0.005);
    }
    // Lets the pass that the last steps asked for run before the passes are counted.
    loop.advance(0.05);
    const int passes = wm->passCount() - before;
    // 0.3 s at one pass per 0.033 s makes about 9, with one either way for where the first and
    // last fall.
    EXPECT_GE(passes, 8);
    EXPECT_LE(passes, 10) << "one pass per 0.033 s, not one per step";
    EXPECT_FALSE(wm->drags->dragLayoutPending);
    EXPECT_FALSE(wm->animator->inFlight()) << "drag passes write at once";
    // 60 × 2 = 120 pt: steps that share a pass are added up and none is lost.
    EXPECT_NEAR(slot(1).w, left.w + 120, 1);
    // The release: one animated pass of every display.
    wm->applyLayout(true);
    EXPECT_EQ(wm->passCount() - before, passes + 1);
}

TEST_F(UserDragsTest, HyperDragsLeaveFloatsAndSwapTilesAndCarryOwnWindows) {
    const WindowID a = real("Alpha", CGRect(10, 40, 700, 800));
    const WindowID b = real("Beta", CGRect(730, 40, 700, 800));
    const WindowID f = real("Gamma", CGRect(300, 300, 300, 200), true);
    layOut();
    settle();
    // A float goes where it is dropped, even over a tile.
    ASSERT_EQ(wm->drags->hyperDragBegin({400, 350}), std::optional<WindowID>(f));
    EXPECT_TRUE(logged("✦drag Gamma #" + std::to_string(f)));
    wm->drags->hyperDragMove(f, {900, 400});
    // The hint goes by what is under the pointer, so it offers a trade even for a float. The drop
    // below decides otherwise.
    EXPECT_EQ(console->hint[display->key], std::optional<std::string>("DROP → TRADE WITH Beta"));
    wm->drags->hyperDragEnd(f, {900, 400});
    settle();
    // The pointer went from (400, 350) to (900, 400), so the origin moves by the same 500 and 50,
    // from (300, 300) to (800, 350).
    EXPECT_EQ(frameOf(f).origin, CGPoint(800, 350));
    EXPECT_TRUE(logged("✦drop Gamma — floats stay where dropped"));
    EXPECT_EQ(console->hint[display->key], std::nullopt) << "feedback cleared";
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{a, b}));
    // A tile dropped on another tile trades places with it.
    const Point grab{slot(a).midX(), slot(a).midY()};
    ASSERT_EQ(wm->drags->hyperDragBegin(grab), std::optional<WindowID>(a));
    wm->drags->hyperDragMove(b, {grab.x + 700, grab.y});  // another id: ignored
    wm->drags->hyperDragEnd(a, {grab.x + 700, grab.y});
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{b, a}));
    EXPECT_FALSE(wm->drags->hyperDrag);
    // The system's own tile is found by its frame.
    // (Below the other windows: bottom left in AppKit's coordinates, 850-900 from the top.)
    auto own = std::make_shared<Window>(CGRect(1200, 0, 200, 50), 0);
    own->orderFront();
    Managed& mine = manage(own->windowNumber(), "Vorn", 0, nullptr, true);
    mine.native = own;
    // With no element and no actor left, the window can only be moved through its native object.
    mine.element.reset();
    mine.actor.reset();
    const Point inside{1250, 870};
    ASSERT_EQ(wm->drags->hyperDragBegin(inside), std::optional<WindowID>(own->windowNumber()));
    wm->drags->hyperDragMove(own->windowNumber(), {inside.x + 50, inside.y + 20});
    // AppKit counts y upwards, so 20 pt down on the screen takes the origin from 0 to −20. It is
    // checked before the drag ends: the window follows each move.
    EXPECT_EQ(own->frame().origin, CGPoint(1250, -20));
    wm->drags->hyperDragEnd(own->windowNumber(), {inside.x + 50, inside.y + 20});
    EXPECT_EQ(wm->drags->hyperDragBegin({5000, 5000}), std::nullopt);
}

TEST_F(UserDragsTest, RowDragsHintAndDropOnCellsRowsOrNothing) {
    manage(1, "Alpha");
    manage(2, "Beta");
    layOut();
    // Each cell pairs its rectangle with a workspace index and each row pairs one with a window
    // id. Indices start at 0 while the texts count from 1, so cell 3 reads as WORKSPACE 4.
    console->cells = {{Rect{0, 0, 20, 20}, 0}, {Rect{60, 0, 20, 20}, 3}};
    console->rows = {{Rect{0, 100, 150, 20}, 1}, {Rect{0, 120, 150, 20}, 2}};
    const std::string key = display->key;
    wm->drags->rowDragStart(1, *display);
    EXPECT_EQ(console->hint[key], std::optional<std::string>("MOVING Alpha"));
    EXPECT_TRUE(logged("rail drag: Alpha #1"));
    struct Step {
        Point p;
        std::optional<std::string> hint;
        // The row's window comes first and the cell's workspace second; at most one is set, and
        // both are empty where a drop would do nothing.
        std::pair<std::optional<WindowID>, std::optional<int>> target;
    };
    const Step steps[] = {
        {{70, 10}, "DROP → WORKSPACE 4", {std::nullopt, 3}},
        {{10, 125}, "DROP → TRADE WITH Beta", {2, std::nullopt}},
        {{10, 105}, "MOVING Alpha", {std::nullopt, std::nullopt}},  // its own row
        {{700, 500}, "MOVING Alpha", {std::nullopt, std::nullopt}},
    };
    for (const auto& s : steps) {
        wm->drags->rowDragMove(1, s.p);
        EXPECT_EQ(console->hint[key], s.hint);
        EXPECT_EQ(console->target[key], s.target);
    }
    struct Drop {
        const char* name;
        Point p;
        std::string flash;
    };
    // The order matters: the trade needs Alpha and Beta on the same workspace, so it comes before
    // the drop that moves Alpha to another.
    const Drop drops[] = {
        {"own workspace", {10, 10}, "ALREADY ON WORKSPACE 1"},
        {"another row", {10, 125}, "TRADED · Alpha ⇔ Beta"},
        {"another workspace", {70, 10}, "ALPHA → WORKSPACE 4"},
        {"nothing", {700, 500}, "DRAG · NO TARGET"},
    };
    for (const auto& d : drops) {
        // Plants a leftover target. The drop must clear it, and must go by its own point: the
        // first case answers with workspace 1 although the target says index 3.
        console->target[key] = {std::nullopt, 3};
        wm->drags->rowDragEnd(1, d.p);
        EXPECT_EQ(console->lastText(), std::optional<std::string>(d.flash)) << d.name;
        EXPECT_EQ(console->hint[key], std::nullopt) << d.name;
        EXPECT_FALSE(console->hasDragTarget(key)) << d.name;
    }
    // Traded first, then moved to workspace 4.
    EXPECT_EQ(wm->windows.at(1).workspace, 3);
    EXPECT_EQ(display->spaces[3]->tree.ids(), (std::vector<WindowID>{1}));
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{2}));
}

struct TradeTest : UserDragsTest {};

TEST_F(TradeTest, TwoClicksTradeAndEveryOtherPathSaysWhy) {
    twoDisplays();
    manage(1, "Alpha");
    manage(2, "Beta");
    manage(3, "Gamma", 0, &second());
    manage(4, "Float", 0, nullptr, true);
    manage(5, "Hidden", 4);
    struct Case {
        const char* name;
        std::vector<WindowID> clicks;
        std::vector<std::string> flashes;
    };
    // The trade that succeeds comes last because it changes the tree. The refused paths before it
    // must leave the order alone, which the check after the loop confirms.
    const Case cases[] = {
        {"float", {4}, {"TRADE · TILED WINDOWS ONLY"}},
        {"hidden workspace", {5}, {"TRADE · TILED WINDOWS ONLY"}},
        {"same twice", {1, 1}, {"TRADE · ⇧-CLICK THE OTHER", "TRADE · CANCELLED"}},
        {"other display", {1, 3}, {"TRADE · ⇧-CLICK THE OTHER", "TRADE · SAME DISPLAY ONLY"}},
        {"traded", {1, 2}, {"TRADE · ⇧-CLICK THE OTHER", "TRADED · Alpha ⇔ Beta"}},
    };
    for (const auto& c : cases) {
        console->flashes.clear();
        // Each click is sent with the display of its own window, so the click on Gamma comes from
        // the second display while Alpha is armed on the first.
        for (WindowID id : c.clicks) wm->drags->tradeClick(id, *wm->display(id));
        EXPECT_EQ(console->texts(), c.flashes) << c.name;
        // Refusals and cancellations disarm as well as a trade does, so the next case starts with
        // a first click.
        EXPECT_FALSE(wm->drags->tradeArmed) << c.name;
        EXPECT_EQ(console->tradeArmed(display->key), std::nullopt) << c.name;
    }
    EXPECT_EQ(space().tree.ids(), (std::vector<WindowID>{2, 1}));
}

TEST_F(TradeTest, AnArmedTradeTimesOutAfterEightSeconds) {
    manage(1, "Alpha");
    manage(2, "Beta");
    wm->drags->tradeClick(1, *display);
    EXPECT_EQ(console->tradeArmed(display->key), std::optional<WindowID>(1));
    // 7.9 s and then 8.1 s put the limit of 8 s between the two checks.
    loop.advance(7.9);
    EXPECT_TRUE(wm->drags->tradeArmed);
    loop.advance(0.2);
    EXPECT_FALSE(wm->drags->tradeArmed);
    EXPECT_EQ(console->lastText(), std::optional<std::string>("TRADE · TIMED OUT"));
    EXPECT_EQ(console->tradeArmed(display->key), std::nullopt);
    // A row drag disarms without a flash; its time-out then says nothing.
    wm->drags->tradeClick(1, *display);
    wm->drags->rowDragStart(2, *display);
    EXPECT_FALSE(wm->drags->tradeArmed);
    // Drops the flash from arming, so anything found after the 9 s would come from a time-out that
    // should have been called off.
    console->flashes.clear();
    loop.advance(9);
    EXPECT_TRUE(console->flashes.empty());
}

TEST_F(TradeTest, PinActionFlashesWhatItDid) {
    manage(1, "Alpha");
    manage(2, "Beta");
    wm->commands->pinAction(2, false);
    EXPECT_EQ(console->lastText(), std::optional<std::string>("PIN NEEDS MASTER·C"));
    space().layoutKind = LayoutKind::masterCenter;
    // false asks for the pin and true for the release. Before the layout was changed to
    // master-centre the same call was refused.
    wm->commands->pinAction(2, false);
    EXPECT_EQ(console->lastText(), std::optional<std::string>("BETA PINNED TO CENTRE"));
    wm->commands->pinAction(2, true);
    EXPECT_EQ(console->lastText(), std::optional<std::string>("BETA RELEASED"));
}

TEST_F(UserDragsTest, TilingAFloatIntoAHiddenWorkspaceParksItAtOnce) {
    const WindowID f = real("Gamma", CGRect(300, 300, 300, 200), true);
    const WindowID g = real("Delta", CGRect(100, 100, 300, 200), true);
    // Index 9 does not exist, so the call must leave the window floating and not half moved.
    wm->commands->tileFloating(f, 9);
    EXPECT_TRUE(wm->windows.at(f).floating) << "no such workspace";
    wm->commands->tileFloating(f, 3);
    settle();
    const Managed& tiled = wm->windows.at(f);
    EXPECT_FALSE(tiled.floating);
    EXPECT_EQ(tiled.workspace, 3);
    EXPECT_TRUE(display->spaces[3]->tree.contains(f));
    // A parked window has its origin one point inside the bottom right corner of the visible area,
    // so almost nothing of it shows. The workspace is hidden, so this happens without waiting for
    // it to be shown.
    EXPECT_EQ(frameOf(f).origin, CGPoint(display->visible.maxX() - 1, display->visible.maxY() - 1));
    EXPECT_TRUE(logged("⇒ Gamma (was floating) tiled into workspace 4"));
    EXPECT_EQ(console->lastText(), std::optional<std::string>("GAMMA → WORKSPACE 4"));
    // Into the shown workspace it is simply laid out.
    wm->commands->tileFloating(g, 0);
    settle();
    EXPECT_TRUE(space().tree.contains(g));
    // An origin well left of the parking corner shows that the window was given a slot and not
    // parked.
    EXPECT_LT(frameOf(g).origin.x, display->visible.maxX() - 100);
}

}  // namespace
}  // namespace vorn::test
