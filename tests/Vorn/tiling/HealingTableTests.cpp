// The health pass over applications that keep refusing their slots, windows the window server
// stopped listing and leaves without a window, on the simulated desk and the manual clock: when
// healing snaps back, waits after a wake, re-organises, detaches, releases or prunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Vorn/windows/DisplayState.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskSizes.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct HealingTable : ManagerDesk {
    LogCapture log;

    void startManager() {
        startDesk(1.0);
        wm->wokeAt = -1000;
    }
    DisplayState& display() { return *wm->displays.begin()->second; }
    Rect slotOf(WindowID id) { return display().effectiveFrames.at(id); }
    Rect frame(uint32_t id) {
        const CGRect f = frameOf(id);
        return Rect{f.minX(), f.minY(), f.width(), f.height()};
    }
    bool tiled(WindowID id) {
        for (const auto& space : display().spaces)
            if (space->tree.contains(id)) return true;
        return false;
    }
    // From now on the application holds the window at least `height` tall: every height written
    // below that comes out as `height` (a one-cell grid starting there); it takes that height now.
    void insistOnHeight(uint32_t id, double height) {
        WindowScript script;
        script.sizeIncrement = CGSize{1, 1};
        script.sizeBase = CGSize{0, height - 1};
        ASSERT_TRUE(desk->setWindowScript(id, script));
        const CGRect f = frameOf(id);
        ASSERT_TRUE(desk->setFrameByApplication(id, CGRect(f.minX(), f.minY(), f.width(), height)));
    }
    // The application puts the tile against the display's right edge with `visible` of its width
    // still on the display, and puts it back there after every write; whether the health passes of
    // the next 12 s release its slot as withdrawn (discovery then manages it afresh).
    bool releasedWhenKeptAt(double visible) {
        uint32_t a = open(launch("Hider"), CGRect(100, 100, 500, 400));
        open(launch("Calm"), CGRect(700, 100, 500, 400));
        startManager();
        const Rect slot = slotOf(a);
        WindowScript script;
        script.refusesMoves = true;
        script.snapBackAfter = 0.2;
        EXPECT_TRUE(desk->setWindowScript(a, script));
        EXPECT_TRUE(desk->setFrameByApplication(a, CGRect(1440 - slot.w * visible, slot.y, slot.w, slot.h)));
        log.take();
        advance(*wm, 12.0, 0.1);
        return log.count("⌫ Hider #" + std::to_string(a) + " withdrawn by its app — WindowServer says onscreen=true") == 1;
    }
    // The log lines of the health passes (2 s apart, twelve at most) until one says `text`.
    std::vector<std::string> passesUntil(const std::string& text) {
        std::vector<std::string> lines;
        for (int pass = 0; pass < 12 && count(lines, text) == 0; ++pass) {
            advance(*wm, 2.0, 0.1);
            auto fresh = log.take();
            lines.insert(lines.end(), fresh.begin(), fresh.end());
        }
        return lines;
    }
    size_t count(const std::vector<std::string>& lines, const std::string& text) {
        return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

using HealingTableTest = HealingTable;

// A window 60 pt taller than its slot, whatever is written: four snap-backs, then the fifth refusal
// re-organises around it (no other slot seats it), muted 3 s; five more refusals detach it, and the
// tile beside it takes the whole area.
TEST_F(HealingTableTest, ARefusingWindowIsReorganisedAroundThenDetached) {
    uint32_t a = open(launch("Stubborn"), CGRect(100, 100, 500, 400));
    uint32_t b = open(launch("Calm"), CGRect(700, 100, 500, 400));
    startManager();
    ASSERT_TRUE(tiled(a) && tiled(b));
    const Rect slot = slotOf(a);
    const std::string name = "Stubborn #" + std::to_string(a);
    log.take();
    insistOnHeight(a, slot.h + 60);
    std::vector<std::string> lines;
    // Until the re-organisation.
    for (int pass = 0; pass < 12 && count(lines, name + " will not take") == 0; ++pass) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    ASSERT_EQ(count(lines, name + " will not take " + std::to_string(int64_t(slot.w)) + "×" + std::to_string(int64_t(slot.h)) +
                               " — insists on "),
              1u)
        << log.dump();
    EXPECT_EQ(count(lines, "re-organising around it"), 1u) << log.dump();
    EXPECT_EQ(count(lines, name + " drifted"), 4u) << "four snap-backs before it" << "\n" << log.dump();
    EXPECT_TRUE(tiled(a));
    EXPECT_TRUE(wm->healing->healMutedUntil.count(a));

    lines.clear();
    for (int pass = 0; pass < 12 && !wm->windows.at(a).floating; ++pass) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    ASSERT_TRUE(wm->windows.at(a).floating) << log.dump();
    EXPECT_EQ(count(lines, name + " will not converge — insists on "), 1u) << log.dump();
    EXPECT_EQ(count(lines, "; detached"), 1u);
    EXPECT_EQ(count(lines, name + " drifted"), 4u) << log.dump();
    EXPECT_FALSE(tiled(a));
    // Its marks are gone with the detach; the other tile fills the tiling area.
    EXPECT_FALSE(wm->healing->healMutedUntil.count(a));
    EXPECT_FALSE(wm->healing->healReorganised.count(a));
    advance(*wm, 1.0);
    const Rect whole = slotOf(b);
    EXPECT_GT(whole.w, slot.w * 1.8);
    EXPECT_EQ(frame(b), whole);
    // Detached is final: no more healing lines for it.
    advance(*wm, 10.0, 0.1);
    EXPECT_EQ(count(log.take(), name), 0u) << log.dump();
}

// A window that insists on more height than its half-height slot, beside a tile whose full-height
// slot seats it (and whose owner fits the smaller slot): the fifth refusal swaps the two tiles.
TEST_F(HealingTableTest, ARefusingWindowSwapsWithATileWhoseSlotSeatsIt) {
    std::map<uint32_t, std::string> names;
    for (const char* app : {"Tall", "Calm", "Stubborn"}) names[open(launch(app), CGRect(100, 100, 500, 400))] = app;
    startManager();
    // The tile with the tallest slot seats the one with the shortest, which refuses its own.
    uint32_t roomy = 0, stubborn = 0;
    for (const auto& [id, app] : names) {
        ASSERT_TRUE(tiled(id)) << app;
        if (!roomy || slotOf(id).h > slotOf(roomy).h) roomy = id;
        if (!stubborn || slotOf(id).h < slotOf(stubborn).h) stubborn = id;
    }
    const Rect small = slotOf(stubborn);
    const Rect big = slotOf(roomy);
    ASSERT_GT(big.h, small.h + 100) << "one tile holds the full height";
    const std::string name = names[stubborn] + " #" + std::to_string(stubborn);
    log.take();
    insistOnHeight(stubborn, small.h + 60);
    std::vector<std::string> lines;
    for (int pass = 0; pass < 12 && count(lines, name + " will not take") == 0; ++pass) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    EXPECT_EQ(count(lines, "; swapped with " + names[roomy] + " #" + std::to_string(roomy) + ", whose slot seats it"), 1u)
        << log.dump();
    advance(*wm, 1.0);
    EXPECT_EQ(slotOf(stubborn), big);
    EXPECT_EQ(slotOf(roomy), small);
    EXPECT_TRUE(tiled(stubborn));
}

// A centre window picked explicitly (by `arrange`, a pin or a rule) keeps the centre: a side window
// that refuses its half-height slot, which the centre's full-height slot would seat, is re-organised
// around instead of swapped in, and the pick never moves.
TEST_F(HealingTableTest, AnExplicitCentrePickIsNeverSwappedAway) {
    std::map<uint32_t, std::string> names;
    for (const char* app : {"Picked", "Calm", "Stubborn"}) names[open(launch(app), CGRect(100, 100, 500, 400))] = app;
    startManager();
    auto named = [&](const std::string& app) {
        for (const auto& [id, n] : names)
            if (n == app) return id;
        return 0u;
    };
    const uint32_t picked = named("Picked"), stubborn = named("Stubborn");
    wm->setLayoutKind(LayoutKind::masterCenter);
    display().currentSpace().master.centre = {picked};
    wm->applyLayout(display(), false, true);
    advance(*wm, 1.0);
    const Rect centre = slotOf(picked), side = slotOf(stubborn);
    ASSERT_GT(centre.h, side.h + 100) << "the pick holds the full height, the side window half of it";
    const std::string name = "Stubborn #" + std::to_string(stubborn);
    log.take();
    insistOnHeight(stubborn, side.h + 60);
    const auto lines = passesUntil(name + " will not take");
    EXPECT_EQ(count(lines, name + " will not take"), 1u) << log.dump();
    EXPECT_EQ(count(lines, "swapped with"), 0u) << log.dump();
    EXPECT_EQ(count(lines, "re-organising around it"), 1u) << log.dump();
    advance(*wm, 1.0);
    EXPECT_EQ(display().currentSpace().master.centre, std::set<WindowID>{picked});
    EXPECT_EQ(slotOf(picked), centre) << "the pick keeps the centre";
}

// On a master-centre desk whose side and centre slots are all shorter than a window's learned
// minimum height, the window floats the moment it is placed, centred in sight: it never hangs below
// the tiling area (over the Dock) waiting for the health pass to give up on it.
TEST_F(HealingTableTest, AWindowNoSlotSeatsFloatsWhenPlaced) {
    open(launch("Calm"), CGRect(100, 100, 500, 400));
    open(launch("Quiet"), CGRect(700, 100, 500, 400));
    startManager();
    wm->setLayoutKind(LayoutKind::masterCenter);
    advance(*wm, 1.0);
    // Less than 120 pt over its slot: taken as in its slot at first, it would hang below it.
    wm->sizes->learnedMin["com.example.Tall"] = CGSize{0, 440};
    const uint32_t tall = open(launch("Tall"), CGRect(300, 150, 500, 440));
    WindowScript script;
    script.sizeIncrement = CGSize{1, 1};
    script.sizeBase = CGSize{0, 439};
    ASSERT_TRUE(desk->setWindowScript(tall, script));
    log.take();
    advance(*wm, 2.0, 0.1);
    ASSERT_TRUE(wm->windows.count(tall)) << log.dump();
    EXPECT_TRUE(wm->windows.at(tall).floating) << log.dump();
    EXPECT_FALSE(display().currentSpace().tree.contains(tall));
    EXPECT_TRUE(log.has("\u2299 Tall #" + std::to_string(tall) + " learned min height 440 px fits no slot (")) << log.dump();
    const Rect area = display().tilingArea();
    for (int pass = 0; pass < 5; ++pass) {
        advance(*wm, 2.0, 0.1);
        EXPECT_LE(frame(tall).maxY(), area.maxY() + 1) << "below the tiling area after " << pass << " passes";
    }
    EXPECT_EQ(log.count("refused size"), 0u) << log.dump();
    EXPECT_EQ(log.count("detached"), 0u) << log.dump();
}

// Two windows refuse their short slots from the same moment, so both escalate in the same health
// pass, and the one full-height tile seats either: it is swapped with the first only. The second
// must not take it as well — by then its slot is the first one's refused slot, and the second would
// be handed the slot its sibling just left for being too small.
TEST_F(HealingTableTest, TwoRefusingWindowsInOnePassAreNeverSwappedWithOnePartner) {
    const pid_t terminal = launch("Terminal");
    std::map<uint32_t, std::string> names;
    names[open(launch("Editor"), CGRect(100, 100, 500, 400))] = "Editor";
    names[open(terminal, CGRect(700, 100, 500, 400))] = "Terminal";
    names[open(terminal, CGRect(700, 500, 500, 300))] = "Terminal";
    startManager();
    uint32_t roomy = 0;
    for (const auto& [id, app] : names) {
        ASSERT_TRUE(tiled(id)) << app;
        if (!roomy || slotOf(id).h > slotOf(roomy).h) roomy = id;
    }
    const Rect big = slotOf(roomy);
    std::map<uint32_t, Rect> small;
    for (const auto& [id, app] : names)
        if (id != roomy) small[id] = slotOf(id);
    for (const auto& [id, slot] : small) ASSERT_LT(slot.h + 60, big.h) << "the full-height slot seats " << id;
    log.take();
    for (const auto& [id, slot] : small) insistOnHeight(id, slot.h + 60);
    std::vector<std::string> lines;
    for (int pass = 0; pass < 12 && count(lines, " will not take") < 2; ++pass) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    ASSERT_EQ(count(lines, " will not take"), 2u) << "both escalate\n" << log.dump();
    EXPECT_EQ(count(lines, "; swapped with " + names[roomy] + " #" + std::to_string(roomy)), 1u) << log.dump();
    advance(*wm, 1.0);
    // One of them holds the full-height slot; the other never its sibling's refused one.
    const uint32_t seated = slotOf(small.begin()->first) == big ? small.begin()->first : small.rbegin()->first;
    const uint32_t other = seated == small.begin()->first ? small.rbegin()->first : small.begin()->first;
    EXPECT_EQ(slotOf(seated), big) << log.dump();
    EXPECT_NE(slotOf(other), small.at(seated)) << log.dump();
    EXPECT_EQ(slotOf(roomy), small.at(seated));
}

// Within 90 s of a wake the same refusals only wait (10 s at a time) and never detach; past 90 s
// they escalate.
TEST_F(HealingTableTest, RefusalsSoonAfterAWakeWaitInsteadOfEscalating) {
    uint32_t a = open(launch("Stubborn"), CGRect(100, 100, 500, 400));
    open(launch("Calm"), CGRect(700, 100, 500, 400));
    startManager();
    const Rect slot = slotOf(a);
    const std::string name = "Stubborn #" + std::to_string(a);
    wm->wokeAt = loop.now() - 20;
    log.take();
    insistOnHeight(a, slot.h + 60);
    std::vector<std::string> lines;
    while (loop.now() - wm->wokeAt < 88) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    EXPECT_GE(count(lines, name + " refused its slot "), 2u) << log.dump();
    EXPECT_EQ(count(lines, "s after a wake — waiting, not detaching"), count(lines, name + " refused its slot "));
    EXPECT_EQ(count(lines, "will not take"), 0u) << log.dump();
    EXPECT_EQ(count(lines, "will not converge"), 0u);
    EXPECT_TRUE(tiled(a));
    // Each wait mutes the window 10 s: at most one wait per 10 s plus the four snap-backs before it.
    EXPECT_LE(count(lines, name + " refused its slot "), 5u);

    lines.clear();
    for (int pass = 0; pass < 12 && count(lines, name + " will not take") == 0; ++pass) {
        advance(*wm, 2.0, 0.1);
        auto fresh = log.take();
        lines.insert(lines.end(), fresh.begin(), fresh.end());
    }
    EXPECT_EQ(count(lines, name + " will not take"), 1u) << "past 90 s it escalates\n" << log.dump();
}

// A window the window server no longer lists while its application still answers for it (a
// teardown in progress) keeps its slot for under 3 s, and is released at 3 s.
TEST_F(HealingTableTest, AWindowTheWindowServerStoppedListingIsReleasedAfterThreeSeconds) {
    uint32_t a = open(launch("Closing"), CGRect(100, 100, 500, 400));
    open(launch("Calm"), CGRect(700, 100, 500, 400));
    startManager();
    loop.cancel(wm->reconcileTimer);
    // The record of a window number the window server never listed, answering as `a` does.
    const WindowID gone = 90001;
    wm->windows.emplace(gone, wm->windows.at(a));
    log.take();
    wm->healing->reconcile();
    EXPECT_TRUE(wm->healing->wsMissingSince.count(gone));
    advance(*wm, 2.9, 0.1);
    wm->healing->reconcile();
    EXPECT_TRUE(wm->windows.count(gone)) << "not before 3 s";
    advance(*wm, 0.1, 0.1);
    wm->healing->reconcile();
    EXPECT_FALSE(wm->windows.count(gone));
    EXPECT_FALSE(wm->healing->wsMissingSince.count(gone));
    EXPECT_EQ(log.count("⌫ Closing #90001 left the WindowServer 3s ago while its app was still tearing down — releasing its slot"), 1u)
        << log.dump();
    EXPECT_TRUE(wm->windows.count(a)) << "the listed window stays";
}

// A tile with 4 % of its area on the display is withdrawn, even though the window server says it is
// on screen; at 5 % it is present, and only its refusals are healed.
TEST_F(HealingTableTest, ATileKeptAtFourPercentOnScreenIsReleased) {
    EXPECT_TRUE(releasedWhenKeptAt(0.04)) << log.dump();
}

TEST_F(HealingTableTest, ATileKeptAtFivePercentOnScreenKeepsItsSlot) {
    EXPECT_FALSE(releasedWhenKeptAt(0.05)) << log.dump();
    EXPECT_EQ(log.count("withdrawn by its app"), 0u);
}

// A leaf without a window record on the shown workspace holds a slot empty for 10 s; then it is
// pruned and the real tile takes the whole tiling area on the desk.
TEST_F(HealingTableTest, APhantomLeafOnTheShownWorkspaceIsPrunedAndItsSpaceReused) {
    uint32_t a = open(launch("Editor"), CGRect(100, 100, 500, 400));
    startManager();
    const Rect whole = slotOf(a);
    display().currentSpace().tree.insert(4242);
    wm->applyLayout(false);
    advance(*wm, 1.0);
    const Rect half = slotOf(a);
    ASSERT_LT(half.w * half.h, whole.w * whole.h * 0.6);
    EXPECT_EQ(frame(a), half);
    log.take();
    advance(*wm, 10.0, 0.25);
    EXPECT_TRUE(display().currentSpace().tree.contains(4242)) << "not before 10 s";
    advance(*wm, 4.0, 0.25);
    EXPECT_FALSE(display().currentSpace().tree.contains(4242));
    EXPECT_EQ(log.count("pruned phantom tile #4242 from workspace 1 — no window record for 10s"), 1u) << log.dump();
    advance(*wm, 1.0);
    EXPECT_EQ(slotOf(a), whole);
    EXPECT_EQ(frame(a), whole);
}

}  // namespace
}  // namespace vorn::test
