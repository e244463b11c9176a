/*
 * Checks the layout pass, from the request that schedules it to the frames it asks for. The
 * fixture replaces the animator's write with a recorder, so a pass is judged by the writes made at
 * once, the tweens left in the animator and the settles reported. Most tests put windows in by
 * hand and run applyLayout directly, without waiting for the scheduler. A window's known frame has
 * to be set before the pass, because it decides whether the window is written, slid or left for
 * later.
 */
#include <gtest/gtest.h>

#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Vorn/tiling/BridgeMinimum.h"
#include "Vorn/theme/RailsWindow.h"
#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/Animator.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// A manager on the fixture's desk whose animator writes and settles are recorded instead of
// reaching any application. Windows are put under management by hand.
struct LayoutPassTest : ManagerDesk {
    struct Write {
        WindowID id = 0;
        std::optional<CGPoint> position;
        std::optional<CGSize> size;
    };
    std::vector<Write> writes;
    std::vector<WindowID> settles;
    DisplayState* display = nullptr;

    LayoutPassTest() : ManagerDesk(MadeAtOnce{}) {
        wm->animator->write = [this](WindowID id, const AXUIElementRef&, std::optional<CGPoint> p, std::optional<CGSize> s) {
            writes.push_back({id, p, s});
        };
        // This handler has to hand the id on to wm->settled itself, or the manager's own work
        // after a settle would not run.
        wm->animator->onSettled = [this](WindowID id) {
            settles.push_back(id);
            wm->settled(id);
        };
        display = wm->displays.begin()->second.get();
        // Runs the pass that is already pending, so its writes and its count do not leak into a
        // test.
        clock->advance(1);
        loop.drain();  // the pass the display sync asked for
    }

    // A managed window of workspace `workspace` whose frame is known to be `known`.
    void manage(WindowID id, std::optional<Rect> known, int workspace = 0) {
        Managed m;
        m.id = id;
        m.element = std::make_shared<AXUIElement>(AXUIElement::Kind::Window, 4242, id);
        m.pid = 4242;
        m.appName = "App";
        m.bundleID = "com.example.app";
        m.display = display->key;
        m.workspace = workspace;
        wm->windows[id] = m;
        // Without a known frame the window still gets its leaf below, which gives a window that
        // has a slot but has not been read yet.
        if (known) wm->knownFrames[id] = *known;
        // The workspace is a zero-based index and must exist on the display. The leaf goes
        // straight into the tree, past the placement rules.
        display->spaces[size_t(workspace)]->tree.insert(id);
    }
    // Arranges afresh with the gaps in force now. The window needs a leaf in that arrangement
    // first, since at() throws for an unknown id.
    Rect slot(WindowID id) {
        return display->arrange(applied(wm->gapScale, Theme::gapsInner, Theme::gapsOuter)).frames.at(id);
    }
};

TEST_F(LayoutPassTest, TenRequestsMakeOnePassAndOnePersist) {
    int passes = wm->passCount(), persists = wm->persistCount();
    // The requests come 5 ms apart, so the last drain is 50 ms after the first request and 5 ms
    // after the last, with no pass yet. The 60 ms step then brings a single pass for all ten.
    for (int i = 0; i < 10; ++i) {
        wm->scheduleLayout();
        clock->advance(0.005);
        loop.drain();
    }
    EXPECT_EQ(wm->passCount(), passes);
    loop.advance(0.06);
    EXPECT_EQ(wm->passCount(), passes + 1) << "one pass over the one display";
    EXPECT_EQ(wm->persistCount(), persists + 1);
    EXPECT_FALSE(wm->layoutPending);
}

TEST_F(LayoutPassTest, WritesOrTweensByWhatChanges) {
    // The offsets say how far the known frame is from the slot, so a positive dw means the window
    // is too wide and has to shrink. With dw = 100 the size is written first and the slide
    // follows; with dw = -100 nothing is written at once and the tween carries the size to its
    // end.
    struct Case {
        const char* name;
        bool animated;
        bool snap;
        // The known frame from the slot: offsets of origin and size.
        double dx, dy, dw, dh;
        size_t writes;          // immediate writes
        bool sizeFirst;         // the first write carries the size alone
        bool tween;
        bool sizeAtEnd;
        bool settledNow;
    };
    const Case cases[] = {
        {"not animated", false, false, 40, 0, 0, 0, 1, false, false, false, true},
        {"snap.windows", true, true, 40, 0, 0, 0, 1, false, false, false, true},
        {"unchanged (within a point)", true, false, 0.5, -0.5, 0.9, 0, 0, false, false, false, true},
        {"size only", true, false, 0, 0, 100, 50, 1, false, false, false, true},
        {"shrinks: size first, then slides", true, false, 40, 40, 100, 0, 1, true, true, false, false},
        {"grows: slides, then the size", true, false, 40, 40, -100, 0, 0, false, true, true, false},
        {"only slides", true, false, 40, 40, 0, 0, 0, false, true, false, false},
    };
    WindowID id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new id for each case, because lastTarget is not cleared and an old entry could satisfy
        // the last check.
        ++id;
        UserDefaults::standard().setBool("snap.windows", c.snap);
        wm->windows.clear();
        wm->knownFrames.clear();
        for (auto& space : display->spaces) space->tree.rebuildOrder({});
        // The slot can be computed only once the window has its leaf, so it starts with an empty
        // known frame that is replaced right after.
        manage(id, Rect{});
        Rect s = slot(id);
        wm->knownFrames[id] = Rect{s.x + c.dx, s.y + c.dy, s.w + c.dw, s.h + c.dh};
        writes.clear();
        settles.clear();
        wm->animator->tweens.clear();
        wm->applyLayout(*display, c.animated, false);
        ASSERT_EQ(writes.size(), c.writes);
        if (c.writes) {
            EXPECT_EQ(writes[0].size, (CGSize{s.w, s.h}));
            EXPECT_EQ(writes[0].position.has_value(), !c.sizeFirst);
            if (!c.sizeFirst) {
                EXPECT_EQ(writes[0].position, (CGPoint{s.x, s.y}));
            }
        }
        ASSERT_EQ(wm->animator->tweens.count(id), c.tween ? 1u : 0u);
        if (c.tween) {
            const auto& t = wm->animator->tweens.at(id);
            EXPECT_EQ(t.sizeAtEnd, c.sizeAtEnd);
            EXPECT_EQ(t.to, s);
            EXPECT_EQ(t.from, (Point{s.x + c.dx, s.y + c.dy}));
            EXPECT_DOUBLE_EQ(t.duration, 0.38);
        }
        EXPECT_EQ(settles.size(), c.settledNow ? 1u : 0u) << "settled once when not tweened";
        EXPECT_EQ(wm->lastTarget.at(id), s);
    }
}

// Window 1 is the one that may be written: 2 has no known frame, and 3 has one but sits on the
// workspace at index 4. Window 2 still takes part in the arrangement, hence its effective frame.
TEST_F(LayoutPassTest, LeavesHiddenWorkspacesAndUnreadWindowsAlone) {
    manage(1, Rect{0, 0, 300, 200});
    manage(2, std::nullopt);
    manage(3, Rect{0, 0, 300, 200}, 4);
    writes.clear();
    wm->applyLayout(*display, false, false);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].id, 1u);
    EXPECT_FALSE(wm->lastTarget.count(2)) << "no frame read yet: placed by a later pass";
    EXPECT_FALSE(wm->lastTarget.count(3)) << "a hidden workspace";
    EXPECT_TRUE(display->effectiveFrames.count(2));
}

TEST_F(LayoutPassTest, CentresAFixedSizeWindowInItsSlot) {
    manage(1, Rect{0, 0, 300, 200});
    wm->windows[1].fixedSize = CGSize{401, 300};
    Rect s = slot(1);
    wm->applyLayout(*display, false, false);
    // The odd width leaves half points, which are rounded to whole ones: in a slot 1000 wide at x
    // = 0, (1000 - 401) / 2 = 299.5 becomes 300.
    double x = std::round(s.x + (s.w - 401) * 0.5), y = std::round(s.y + (s.h - 300) * 0.5);
    EXPECT_EQ(display->effectiveFrames.at(1), (Rect{x, y, 401, 300}));
    EXPECT_EQ(wm->lastTarget.at(1), (Rect{x, y, s.w, s.h})) << "the slot's size is still asked for";
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].position, (CGPoint{x, y}));
}

TEST_F(LayoutPassTest, TheBridgeBoardGetsAtLeast380Points) {
    // For 800 the formula gives (800 - 150 - 36 - 9) / 2 - 1 = 301.5, so the floor of 380 holds;
    // 36 is the outer gap on both sides. For 3000 it gives 1401.5, and NaN falls back to the
    // floor.
    EXPECT_EQ(bridgeMinimumWidth(800, 150, Gaps{9, 18}), 380);
    EXPECT_EQ(bridgeMinimumWidth(NAN, 150, Gaps{9, 18}), 380);
    EXPECT_DOUBLE_EQ(bridgeMinimumWidth(3000, 150, Gaps{9, 18}), (3000 - 150 - 36 - 9) * 0.5 - 1);
    manage(1, Rect{0, 0, 300, 200});
    manage(2, Rect{0, 0, 300, 200});
    // Both windows share this bundle, yet window 1 gets 621.5 as the bridge window and not the
    // learned 420.
    wm->sizes->learnedMin["com.example.app"] = CGSize{420, 300};
    wm->bridgeWindow = 1;
    wm->applyLayout(*display, false, false);
    const auto& mins = display->spaces[0]->master.minWidths;
    EXPECT_DOUBLE_EQ(mins.at(1), (1440 - 150 - 36 - 9) * 0.5 - 1) << "half the room beside the rail";
    EXPECT_EQ(mins.at(2), 420) << "a learned minimum";
    // The leaf and bridgeWindow stay, only the record goes, so the pass meets an id it cannot look
    // up.
    wm->windows.erase(1);
    wm->applyLayout(*display, false, false);
    EXPECT_EQ(display->spaces[0]->master.minWidths.at(1), 380) << "no record: the floor";
}

TEST_F(LayoutPassTest, AWriteSoonAfterASettleCancelsItsSizeCheck) {
    std::vector<WindowID> checked;
    wm->sizes->verifySizeHook = [&](WindowID id) { checked.push_back(id); };
    manage(1, Rect{0, 0, 300, 200});
    manage(2, Rect{0, 0, 300, 200});
    int epoch = wm->sizes->sizeEpoch[1];
    wm->settled(1);
    wm->settled(2);
    EXPECT_EQ(wm->sizes->sizeEpoch[1], epoch + 1);
    loop.advance(0.1);
    // The size check falls due in the second 0.1 s step, so this stamp lands between the settle
    // and the check. Window 2 has no newer write and is still checked.
    wm->lastWrite[1] = loop.now();  // a new write of window 1
    loop.advance(0.1);
    EXPECT_EQ(checked, std::vector<WindowID>{2});
}

TEST_F(LayoutPassTest, TheRailsShowTheArrangementInTheGaps) {
    manage(1, Rect{0, 0, 300, 200});
    manage(2, Rect{0, 0, 300, 200});
    wm->applyLayout(*display, false, false);
    ASSERT_TRUE(display->lastArrangement);
    Rect a = display->effectiveFrames.at(1), b = display->effectiveFrames.at(2);
    ASSERT_LT(a.maxX(), b.x);
    Bitmap shot = display->rails().render(1);
    // Frame coordinates index the bitmap directly, so the middle of the gap is halfway between the
    // right edge of one tile and the left edge of the other.
    int gapX = int((a.maxX() + b.x) / 2), midY = int(a.midY());
    EXPECT_GT(shot.pixel(gapX, midY).alpha, 0.9) << "painted between the tiles";
    EXPECT_EQ(shot.pixel(int(a.midX()), midY).alpha, 0) << "nothing inside a window";
    wm->gapScale = GapScale::off;
    wm->applyLayout(*display, false, false);
    EXPECT_EQ(display->rails().render(1).pixel(int(a.midX()), 40).alpha, 0) << "no rails without gaps";
}

}  // namespace
}  // namespace vorn::test
