// Size verification and learned minimum sizes: windows of desk applications that clamp their sizes,
// checked after they settle, and the verdicts for frames given directly against a known slot.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Vorn/windows/DeskSizes.h"
#include "Vorn/windows/AXActor.h"
#include "Vorn/windows/Animator.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// Opens windows with optional size clamps on a simulated desk, starts the manager over them and
// examines the verdicts of its size check: tile, overlay panel, fixed size centred in the slot, or
// floating. Some tests let a settle run the check by itself; others call check(), which plants a
// slot in the last arrangement and hands verifySize a frame with the window's current epoch. The
// later tests work on the tables of learned minimums and smallest seen sizes directly. Windows are
// opened before startManager, and the helpers that go through wm or the last arrangement are used
// after it.
struct SizeDesk : ManagerDesk {
    LogCapture log;
    pid_t app = 0;

    // Starts the manager over the windows opened so far and lets them settle and be checked.
    void startManager() {
        startDesk(1.5);
    }
    // The first call launches the application and later calls reuse its pid, so a test's windows
    // share one bundle and one learned minimum. A nullopt clamp leaves that limit off; the result
    // is 0 if the desk gives no window.
    uint32_t openClamped(CGRect frame, std::optional<CGSize> maxSize, std::optional<CGSize> minSize = std::nullopt) {
        if (!app) app = launch("App");
        DeskWindow w;
        w.pid = app;
        w.bounds = frame;
        w.title = "Untitled";
        w.maxSize = maxSize;
        w.minSize = minSize;
        return desk->openWindow(w).value_or(0);
    }
    DisplayState& shown() { return *wm->displays.at(wm->displayOrder.front()); }
    Rect slotOf(uint32_t id) { return shown().lastArrangement->frames.at(id); }
    // Gives the window a slot of our choosing and checks `got` against it.
    void check(uint32_t id, Rect slot, Rect got) {
        // verifySize takes the frame that was read as an argument but looks the slot up in the
        // last arrangement, so the slot has to be planted there.
        shown().lastArrangement->frames[id] = slot;
        wm->sizes->verifySize(id, got, wm->sizes->sizeEpoch[id]);
    }
    std::string bundle() const { return "com.example.App"; }
};

using SizeVerificationTest = SizeDesk;

// The window stops at 450×350 however large its slot is. The next test's 450×420 stays a tile, so
// 70 pt of height alone changes the verdict at the same width.
TEST_F(SizeVerificationTest, AStableShortWindowIsAPanelOrAFixedSizeCentredInItsSlot) {
    uint32_t panel = openClamped(CGRect(100, 100, 400, 300), CGSize{450, 350});
    startManager();
    EXPECT_TRUE(wm->windows.at(panel).floating);
    EXPECT_FALSE(shown().currentSpace().tree.contains(panel));
    EXPECT_TRUE(log.has(fmt::format("~ App #{} is a 450×350 panel — under the 500 px floor, not a tile → overlay (settled after 1 probe)", panel)))
        << log.dump();
}

TEST_F(SizeVerificationTest, AFixedSizeWindowIsCentredInItsSlotAndTakesItAgainLater) {
    uint32_t fixed = openClamped(CGRect(100, 100, 400, 300), CGSize{450, 420});
    startManager();
    const Managed& record = wm->windows.at(fixed);
    EXPECT_FALSE(record.floating);
    ASSERT_TRUE(record.fixedSize);
    EXPECT_EQ(*record.fixedSize, (CGSize{450, 420}));
    Rect slot = slotOf(fixed);
    // Half of the spare room goes on each side, rounded to whole points: a slot at x = 0 that is
    // 1001 wide leaves 551, half is 275.5, and the window stands at 276.
    const double x = std::round(slot.x + (slot.w - 450) * 0.5), y = std::round(slot.y + (slot.h - 420) * 0.5);
    EXPECT_EQ(frameOf(fixed), CGRect(x, y, 450, 420));
    // effectiveFrames holds the place the window really takes, while the arrangement keeps the
    // whole slot; the two differ for a centred window.
    EXPECT_EQ(shown().effectiveFrames.at(fixed), (Rect{x, y, 450, 420}));
    EXPECT_EQ(log.count(fmt::format("• App #{} keeps 450×420 (settled after 1 probe) — centred in its slot", fixed)), 1u)
        << log.dump();
    // Later settles re-place it quietly.
    wm->scheduleLayout();
    // Long enough for another settle and check. The count must stay at 1, because the verdict is
    // logged when it is new and not on each pass.
    advance(*wm, 1.5);
    EXPECT_EQ(log.count(fmt::format("• App #{} keeps", fixed)), 1u);
    // It accepts its slot one day.
    wm->sizes->verifySize(fixed, slot, wm->sizes->sizeEpoch[fixed]);
    advance(*wm, 0.05);
    EXPECT_FALSE(wm->windows.at(fixed).fixedSize);
    // Only the origin is compared: the simulated window is still clamped to 450×420 and cannot
    // grow to the slot, although the frame handed in above said it did.
    EXPECT_EQ(frameOf(fixed).origin, (CGPoint{slot.x, slot.y}));
    EXPECT_EQ(wm->knownFrames.at(fixed), slot);
    EXPECT_TRUE(log.has(fmt::format("• App #{} takes its slot again", fixed)));
}

// At 600 the width is above the 500 px floor, yet a height of 190 is still enough to make the
// window a panel.
TEST_F(SizeVerificationTest, AWideShortWindowIsAPanel) {
    uint32_t strip = openClamped(CGRect(100, 100, 400, 150), CGSize{600, 190});
    startManager();
    EXPECT_TRUE(wm->windows.at(strip).floating);
    EXPECT_TRUE(log.has(fmt::format("~ App #{} is a 600×190 panel", strip))) << log.dump();
}

TEST_F(SizeVerificationTest, AWindowLargerThanItsSlotFloatsCentredAndItsApplicationLearns) {
    // Three windows: the one with a minimum height taller than its quarter slot refuses it.
    uint32_t a = openClamped(CGRect(100, 100, 400, 300), std::nullopt);
    uint32_t b = openClamped(CGRect(200, 100, 400, 300), std::nullopt);
    startManager();
    // Empties the log so that the indices used below count from the first line that the check
    // writes.
    log.take();
    Rect slot{100, 100, 300, 250};
    // The width matches and the height is 371 − 250 = 121 over, one point more than the 120 that
    // still passes as a fit below.
    check(b, slot, Rect{100, 100, 300, 371});
    EXPECT_TRUE(wm->windows.at(b).floating);
    EXPECT_TRUE(wm->windows.at(b).sizeChecked);
    EXPECT_FALSE(shown().currentSpace().tree.contains(b));
    EXPECT_TRUE(wm->layoutPending);
    // Only the dimension that overflowed is learned; 0 means no minimum for the other. 371 must
    // also lie within the height cap tested further down, or nothing would be recorded.
    EXPECT_EQ(wm->sizes->learnedMin.at(bundle()), (CGSize{0, 371}));
    auto lines = log.take();
    ASSERT_GE(lines.size(), 3u) << log.dump();
    EXPECT_EQ(lines[0].rfind("⊙ ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("floated to the centre of"), std::string::npos);
    EXPECT_EQ(lines[1], fmt::format("~ App #{} refused size (300×371 vs 300×250) → floating", b));
    EXPECT_EQ(lines[2], "learned minimum for com.example.App: 0×371");
    // 120 over is still a fit.
    check(a, slot, Rect{100, 100, 420, 250});
    EXPECT_FALSE(wm->windows.at(a).floating);
    EXPECT_TRUE(wm->windows.at(a).sizeChecked);
}

TEST_F(SizeVerificationTest, ACentreWindowTooWideForItsColumnTurnsTheCentreIntoRowsOnce) {
    uint32_t a = openClamped(CGRect(100, 100, 400, 300), std::nullopt);
    uint32_t b = openClamped(CGRect(200, 100, 400, 300), std::nullopt);
    startManager();
    WorkspaceState& space = shown().currentSpace();
    space.layoutKind = LayoutKind::masterCenter;
    space.master.centre = {a, b};
    Rect slot{400, 100, 300, 700};
    // 10 pt over would pass as a fit in an ordinary slot, but in the centre of a master-centre
    // layout it is enough to turn the columns into rows, and the window stays tiled.
    check(a, slot, Rect{400, 100, 310, 700});
    EXPECT_TRUE(space.master.centreStacked);
    EXPECT_EQ(space.master.centreStackedBy, std::optional<WindowID>(a));
    EXPECT_FALSE(wm->windows.at(a).floating);
    EXPECT_TRUE(log.has("centre → rows: App needs 310 px, slot is 300"));
    EXPECT_EQ(wm->sizes->learnedMin.at(bundle()), (CGSize{310, 0}));
    check(b, slot, Rect{400, 100, 330, 700});
    EXPECT_EQ(space.master.centreStackedBy, std::optional<WindowID>(a)) << "already in rows";
    EXPECT_EQ(log.count("centre → rows"), 1u);
    // With the orientation locked nothing switches.
    space.master.centreStacked = false;
    // The earlier switch is undone first, so that the lock alone can keep the centre from turning
    // into rows again.
    space.master.centreStackedBy.reset();
    space.master.centreOrientationLocked = true;
    check(a, slot, Rect{400, 100, 330, 700});
    EXPECT_FALSE(space.master.centreStacked);
}

TEST_F(SizeVerificationTest, AShortReadIsRetriedOnceAndFortyPointsIsAFit) {
    uint32_t w = openClamped(CGRect(100, 100, 400, 300), std::nullopt);
    startManager();
    Rect slot = slotOf(w);
    check(w, slot, Rect{slot.x, slot.y, slot.w - 40, slot.h});
    EXPECT_EQ(wm->windows.at(w).shortReads, 0) << "40 pt short fits";
    // One point past the tolerance counts a first short read, remembers the size and schedules a
    // re-read. No verdict is given yet.
    check(w, slot, Rect{slot.x, slot.y, slot.w - 41, slot.h});
    EXPECT_EQ(wm->windows.at(w).shortReads, 1);
    EXPECT_EQ(wm->windows.at(w).shortSize, (CGSize{slot.w - 41, slot.h}));
    // The window takes the slot's size when asked again; the re-read after 0.35 s finds it fitting.
    advance(*wm, 0.4);
    // The short frame was made up and the desk's own window can take the slot's size, so the
    // re-read fits and sets the count back to 0.
    EXPECT_EQ(wm->windows.at(w).shortReads, 0);
    EXPECT_FALSE(wm->windows.at(w).fixedSize);
    EXPECT_EQ(frameOf(w).size, (CGSize{slot.w, slot.h}));
    // A settle in between cancels the retry.
    check(w, slot, Rect{slot.x, slot.y, slot.w - 41, slot.h});
    // The pending re-read belongs to the epoch in which it was scheduled, so raising the number
    // makes it stale.
    ++wm->sizes->sizeEpoch[w];
    advance(*wm, 0.4);
    // A re-read that ran would have reset the count to 0, as it did above; 1 shows that none took
    // place.
    EXPECT_EQ(wm->windows.at(w).shortReads, 1) << "the re-read was dropped";
}

// Every guard ends the check with no change.
TEST_F(SizeVerificationTest, GuardsEndTheCheckWithoutAChange) {
    uint32_t w = openClamped(CGRect(100, 100, 400, 300), std::nullopt);
    startManager();
    // A copy and not a reference, since the first guard erases the record and each round restores
    // it from here.
    const Managed saved = wm->windows.at(w);
    struct Guard {
        const char* name;
        std::function<void(SizeDesk&, uint32_t)> apply;
    };
    const Guard guards[] = {
        {"no record", [](SizeDesk& t, uint32_t id) { t.wm->windows.erase(id); }},
        {"floating", [](SizeDesk& t, uint32_t id) { t.wm->windows.at(id).floating = true; }},
        {"no element", [](SizeDesk& t, uint32_t id) { t.wm->windows.at(id).element = nullptr; }},
        {"no display", [](SizeDesk& t, uint32_t id) { t.wm->windows.at(id).display = "gone"; }},
        {"another workspace", [](SizeDesk& t, uint32_t id) { t.wm->windows.at(id).workspace = 4; }},
        {"away", [](SizeDesk& t, uint32_t id) { t.wm->windows.at(id).away = true; }},
        {"user resized 1 s ago", [](SizeDesk& t, uint32_t id) { t.wm->userResizedAt[id] = t.loop.now() - 1; }},
        {"woke 30 s ago", [](SizeDesk& t, uint32_t) { t.wm->wokeAt = t.loop.now() - 30; }},
        {"restoring", [](SizeDesk& t, uint32_t) { t.wm->restoring = true; }},
        {"dormant", [](SizeDesk& t, uint32_t) { t.wm->dormant = true; }},
    };
    for (const auto& guard : guards) {
        wm->windows[w] = saved;
        wm->userResizedAt.clear();
        // Far enough in the past that no wake counts as recent, except in the round that sets its
        // own.
        wm->wokeAt = -1000;
        wm->restoring = wm->dormant = false;
        guard.apply(*this, w);
        log.take();
        std::optional<Managed> before;
        if (wm->windows.count(w)) before = wm->windows.at(w);
        // The height is 400 − 250 = 150 over, beyond the tolerance of 120. Without a guard the
        // window would float and teach a minimum, so an unchanged state shows that the guard
        // worked.
        check(w, Rect{100, 100, 300, 250}, Rect{100, 100, 300, 400});
        if (before) {
            const Managed& after = wm->windows.at(w);
            EXPECT_EQ(after.floating, before->floating) << guard.name;
            EXPECT_EQ(after.sizeChecked, before->sizeChecked) << guard.name;
        }
        // This holds for the erased record too: the guard removes the entry in windows and leaves
        // the tree alone.
        EXPECT_TRUE(shown().currentSpace().tree.contains(w)) << guard.name;
        EXPECT_TRUE(log.take().empty()) << guard.name;
        EXPECT_FALSE(wm->sizes->learnedMin.count(bundle())) << guard.name;
    }
    wm->windows[w] = saved;
    wm->restoring = wm->dormant = false;
    shown().lastArrangement->frames.erase(w);
    // Called directly because check() would put a slot back into the arrangement.
    wm->sizes->verifySize(w, Rect{100, 100, 300, 400}, 0);
    EXPECT_FALSE(wm->windows.at(w).floating) << "no slot";
}

TEST_F(SizeVerificationTest, LearnedMinimumsAreCappedAndRefusedWhenSeenSmaller) {
    startManager();
    const Rect area = shown().tilingArea();
    // floor + 1 is the first whole number over the cap. For an area 1435 wide the cap is 430.5, so
    // 431 is refused and 430 is accepted.
    wm->sizes->recordMinimum("com.wide", CGSize{std::floor(area.w * 0.3) + 1, 0});
    EXPECT_FALSE(wm->sizes->learnedMin.count("com.wide")) << "over 30 % of the tiling width";
    wm->sizes->recordMinimum("com.tall", CGSize{0, std::floor(area.h * 0.5) + 1});
    EXPECT_FALSE(wm->sizes->learnedMin.count("com.tall")) << "over 50 % of the tiling height";
    wm->sizes->recordMinimum("com.ok", CGSize{std::floor(area.w * 0.3), 0});
    EXPECT_TRUE(wm->sizes->learnedMin.count("com.ok"));

    wm->sizes->seenSmallest["com.seen"] = CGSize{300, 200};
    // Both dimensions are above what the application has already run at, so each is refused on its
    // own and no entry is left to store.
    wm->sizes->recordMinimum("com.seen", CGSize{350, 250});
    EXPECT_TRUE(log.has("refusing a 350 px minimum width for com.seen — it has run at 300 px"));
    EXPECT_TRUE(log.has("refusing a 250 px minimum height for com.seen — it has run at 200 px"));
    EXPECT_FALSE(wm->sizes->learnedMin.count("com.seen"));

    int persisted = wm->persistCount();
    wm->sizes->recordMinimum("com.grow", CGSize{200, 0});
    wm->sizes->recordMinimum("com.grow", CGSize{150, 100});
    EXPECT_EQ(wm->sizes->learnedMin.at("com.grow"), (CGSize{200, 100})) << "each dimension only grows";
    // Smaller in both dimensions than the stored 200×100, so the entry stays as it is. Only the
    // two calls before it count as saves.
    wm->sizes->recordMinimum("com.grow", CGSize{180, 90});
    EXPECT_EQ(wm->persistCount(), persisted + 2) << "an unchanged entry is not saved again";
    EXPECT_TRUE(log.has("learned minimum for com.grow: 200×100"));

    // Sizes read soon after a wake are not trusted for learning; 30 s is still inside that time.
    wm->wokeAt = loop.now() - 30;
    wm->sizes->recordMinimum("com.late", CGSize{200, 0});
    EXPECT_FALSE(wm->sizes->learnedMin.count("com.late"));
    EXPECT_TRUE(log.has("not learning a minimum for com.late (200×0) — 30s after a wake, still settling")) << log.dump();
}

TEST_F(SizeVerificationTest, SeeingAWindowRunSmallerDropsALearnedMinimum) {
    startManager();
    Managed record;
    record.bundleID = "com.b";
    wm->sizes->learnedMin["com.b"] = CGSize{600, 300};
    // The narrow width discards the whole observation, so the height of 900 is not noted either.
    wm->sizes->noteSeenSize(record, CGSize{40, 900});
    EXPECT_FALSE(wm->sizes->seenSmallest.count("com.b")) << "40 pt or less is no observation";
    // Cleared so that the flag checked below can only come from dropping the minimum, which calls
    // for a new layout.
    wm->layoutPending = false;
    wm->sizes->noteSeenSize(record, CGSize{500, 900});
    EXPECT_EQ(wm->sizes->learnedMin.at("com.b"), (CGSize{0, 300}));
    EXPECT_TRUE(log.has("learned minimum for com.b contradicted — dropped width 600 (ran at 500)"));
    EXPECT_TRUE(wm->layoutPending);
    // The smallest width stays min(500, 800) = 500 and the height becomes min(900, 250) = 250.
    // That contradicts the learned height of 300, the last one left.
    wm->sizes->noteSeenSize(record, CGSize{800, 250});
    EXPECT_EQ(wm->sizes->seenSmallest.at("com.b"), (CGSize{500, 250})) << "each dimension separately";
    EXPECT_FALSE(wm->sizes->learnedMin.count("com.b")) << "both dimensions dropped: the entry goes";
    record.bundleID.reset();
    // Without a bundle there is no key to store the size under, so the table keeps its single
    // entry.
    wm->sizes->noteSeenSize(record, CGSize{100, 100});
    EXPECT_EQ(wm->sizes->seenSmallest.size(), 1u);
}

TEST_F(SizeVerificationTest, TheMinimumsTableAndMinimumOfAWindow) {
    uint32_t w = openClamped(CGRect(100, 100, 400, 300), std::nullopt);
    startManager();
    // The table comes back sorted by bundle with whole numbers, 300.7 as 300. A seen dimension
    // still at the largest double is shown as 0, and the last column tells whether a smaller size
    // was seen: true for 400 against 350, false for 300.7 against 500, empty without an
    // observation.
    wm->sizes->learnedMin = {{"com.z", CGSize{400, 0}}, {"com.a", CGSize{300.7, 200}}, {"com.example.App", CGSize{320, 0}}};
    wm->sizes->seenSmallest = {{"com.z", CGSize{350, 500}}, {"com.a", CGSize{500, std::numeric_limits<double>::max()}}};
    using Row = DeskSizes::MinimumRow;
    EXPECT_EQ(wm->sizes->minimumsTable(), (std::vector<Row>{
                                       {"com.a", 300, 200, 500, 0, false},
                                       {"com.example.App", 320, 0, std::nullopt, std::nullopt, std::nullopt},
                                       {"com.z", 400, 0, 350, 500, true},
                                   }));
    EXPECT_EQ(wm->sizes->minimum(w), (std::optional<CGSize>(CGSize{320, 0})));
    EXPECT_EQ(wm->sizes->minimum(999), std::nullopt);
    // 999 has no record, so the first lookup finds nothing. As the bridge window it gets a minimum
    // of its own, with no bundle involved.
    wm->bridgeWindow = 999;
    EXPECT_EQ(wm->sizes->minimum(999), (std::optional<CGSize>(CGSize{380, 0}))) << "the board without a display";
    DwindleTree tree;
    tree.insert(w);
    // A leaf without a record has no known minimum and must be left out of the map, not entered as
    // 0×0.
    tree.insert(4242);
    wm->sizes->feedMinimums(tree);
    EXPECT_EQ(tree.leafMinimums, (std::map<WindowID, DwindleTree::LeafMinimum>{{w, {320, 0}}}));
}

}  // namespace
}  // namespace vorn::test
