// The health pass on a simulated desk whose applications drift, go full screen, minimise or hang:
// what it releases, what it snaps back and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Vorn/tiling/DeskHealing.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

struct HealDesk : ManagerDesk {
    LogCapture log;

    // Tests open their windows before calling this. Putting the wake far in the past matters
    // because reconcile does nothing just after a wake.
    void startManager() {
        startDesk(1.0);
        wm->wokeAt = -1000;
    }
    // Looks the slot up through the window's own record, so it throws once the record is gone or
    // before a pass has placed the window.
    Rect slotOf(WindowID id) { return wm->displays.at(wm->windows.at(id).display)->effectiveFrames.at(id); }
    Rect rect(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }
};

using HealingTest = HealDesk;
using ReconcileTest = HealDesk;

TEST_F(HealingTest, DriftOfFourPointsIsSnappedBackTwoIsLeft) {
    pid_t app = launch("Drifter");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    open(app, CGRect(700, 100, 500, 400));
    startManager();
    // With the periodic pass cancelled, the direct calls to heal below are what acts on the
    // window, and the log counts stay exact.
    loop.cancel(wm->reconcileTimer);
    advance(*wm, 2.0);
    const Rect slot = slotOf(a);
    struct Case {
        double dx, dw;
        const char* line;  // "" when the read fits
    };
    const Case cases[] = {
        {2, 0, ""},
        {4, 0, "drifted — at {x},{y}, wants {sx},{sy} — snapping it back"},
        {0, 60, "drifted — at {w}×{h}, wants {sw}×{sh} — snapping it back"},
    };
    for (const auto& c : cases) {
        log.take();
        // The snap-back of the previous case stamped a write; without erasing it, this read could
        // fall in the quiet after that write.
        wm->lastWrite.erase(a);
        DeskHealing::HealRead read;
        // The offsets are taken from the slot and not from the current frame, so the 2 points left
        // standing by the first case do not add to the next.
        read.frame = Rect{slot.x + c.dx, slot.y, slot.w + c.dw, slot.h};
        // The simulated window is moved to match the read, so that the later frame check proves a
        // real move back into the slot.
        desk->setFrameByApplication(a, CGRect(read.frame->x, read.frame->y, read.frame->w, read.frame->h));
        wm->healing->heal(a, read, true);
        std::string expected = c.line;
        // Puts a number in place of its key and leaves the text alone when the key is absent, so
        // one set of calls serves both the position and the size line. The cast drops fractions:
        // 104.5 becomes 104.
        auto fill = [&](const char* key, double v) {
            if (auto at = expected.find(key); at != std::string::npos) expected.replace(at, std::string(key).size(), std::to_string(int64_t(v)));
        };
        fill("{x}", read.frame->x), fill("{y}", read.frame->y), fill("{sx}", slot.x), fill("{sy}", slot.y);
        fill("{w}", read.frame->w), fill("{h}", read.frame->h), fill("{sw}", slot.w), fill("{sh}", slot.h);
        auto lines = log.take();
        const auto drifted = std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("drifted") != std::string::npos; });
        EXPECT_EQ(drifted, expected.empty() ? 0 : 1) << c.dx << "\n" << log.dump();
        if (!expected.empty())
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(expected) != std::string::npos; }))
                << expected << "\n" << log.dump();
        // The snap-back is not immediate, so time has to pass before the frame is compared.
        advance(*wm, 0.5);
        if (!expected.empty()) EXPECT_EQ(rect(frameOf(a)), slot) << "back in its slot";
    }
    EXPECT_EQ(wm->healing->healCount[a], 2) << "a refusal adds to the drift's 1";
}

// The periodic pass is left running here, and it is what notices each change. Full screen keeps
// the record and marks it away, while minimising removes the record altogether.
TEST_F(HealingTest, FullScreenHoldsTheSlotAndMinimiseReleases) {
    pid_t app = launch("Player");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    startManager();
    log.take();
    desk->setFullScreen(a, true);
    advance(*wm, 4.5);
    EXPECT_TRUE(wm->windows.at(a).away);
    // The count covers the whole 4.5 s, so a later pass that finds the window still full screen
    // must not log it again.
    EXPECT_EQ(log.count("⛶ Player #" + std::to_string(a) + " went fullscreen — holding its slot until it comes back"), 1u)
        << log.dump();
    desk->setFullScreen(a, false);
    advance(*wm, 2.5);
    EXPECT_FALSE(wm->windows.at(a).away);
    EXPECT_EQ(log.count("⛶ Player #" + std::to_string(a) + " back from fullscreen — into its slot"), 1u);

    desk->setMinimized(b, true);
    advance(*wm, 2.5);
    EXPECT_FALSE(wm->windows.count(b)) << "a minimised window leaves its slot";
}

TEST_F(ReconcileTest, PhantomLeafIsPrunedAfterTenSeconds) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    DisplayState& d = *wm->displays.begin()->second;
    // A leaf with no window record behind it. Index 4 is the workspace the log calls 5.
    d.spaces[4]->tree.insert(4242);
    log.take();
    advance(*wm, 10.0, 0.25);
    EXPECT_TRUE(d.spaces[4]->tree.contains(4242)) << "not before 10 s";
    // The 10 s run from the pass that first saw the leaf, not from its insertion, and it takes
    // another pass to prune it; the extra 4.5 s leave room for both.
    advance(*wm, 4.5, 0.25);
    EXPECT_FALSE(d.spaces[4]->tree.contains(4242));
    EXPECT_EQ(log.count("pruned phantom tile #4242 from workspace 5 — no window record for 10s"), 1u) << log.dump();
    EXPECT_FALSE(wm->healing->phantomSince.count(4242));
}

// The two guards are tried one at a time, by calling reconcile directly without moving the clock.
// The last call, with both lifted, reads the one window and notes the phantom, which shows that
// the earlier passes had work to do and held back.
TEST_F(ReconcileTest, NothingHappensWhileRestoringOrJustWoken) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    startManager();
    DisplayState& d = *wm->displays.begin()->second;
    d.spaces[1]->tree.insert(4242);
    wm->wokeAt = loop.now();
    wm->healing->reconcile();
    EXPECT_EQ(wm->healing->lastPassReads, 0);
    EXPECT_TRUE(wm->healing->phantomSince.empty());
    wm->wokeAt = -1000;
    wm->restoring = true;
    wm->healing->reconcile();
    EXPECT_EQ(wm->healing->lastPassReads, 0);
    wm->restoring = false;
    wm->healing->reconcile();
    EXPECT_EQ(wm->healing->lastPassReads, 1);
    EXPECT_TRUE(wm->healing->phantomSince.count(4242));
    (void)a;
}

TEST_F(ReconcileTest, ADeskAtRestIsNotAskedAgainUntilTheWindowServerShowsAChange) {
    pid_t app = launch("Editor");
    uint32_t a = open(app, CGRect(100, 100, 500, 400));
    uint32_t b = open(app, CGRect(700, 100, 500, 400));
    uint32_t c = open(app, CGRect(100, 500, 500, 300));
    startManager();
    loop.cancel(wm->reconcileTimer);
    advance(*wm, 2.0);  // past the quiet after the layout's own writes
    // One pass, its reads answered; the reads it queued.
    auto pass = [&] {
        wm->healing->reconcile();
        // The answers have to be in and delivered before the next pass. A window whose read is
        // still outstanding is not read again, so a count of 0 would otherwise prove nothing.
        wm->actors.at(app)->waitIdle();
        loop.drain();
        return wm->healing->lastPassReads;
    };
    EXPECT_EQ(pass(), 3) << "the first pass reads every window";
    EXPECT_EQ(pass(), 0) << "nothing changed: nothing is read";
    EXPECT_TRUE(wm->healing->rediscovering.empty());

    // Each change behind the desk's back shows in the window list and gets its window read and healed.
    struct Case {
        const char* what;
        uint32_t window;
        std::function<void()> change;
        std::function<bool()> healed;
    };
    // Taken once, for the first case. Minimising c comes last because it takes a window out of the
    // layout, after which the slots may differ.
    const Rect slotA = slotOf(a);
    const Case cases[] = {
        {"moved by its application", a,
         [&] { desk->setFrameByApplication(a, CGRect(slotA.x + 40, slotA.y + 30, slotA.w, slotA.h)); },
         [&] { return rect(frameOf(a)) == slotA; }},
        {"full screen", b, [&] { desk->setFullScreen(b, true); }, [&] { return wm->windows.at(b).away; }},
        {"minimised", c, [&] { desk->setMinimized(c, true); }, [&] { return !wm->windows.count(c); }},
    };
    for (const auto& k : cases) {
        log.take();
        k.change();
        // At least one read, since a pass may also read other windows than the changed one.
        EXPECT_GE(pass(), 1) << k.what;
        advance(*wm, 0.5);  // a snap-back waits a moment
        EXPECT_TRUE(k.healed()) << k.what << "\n" << log.dump();
    }
    // The snap-back's own write is read once more after its quiet, then the desk rests again.
    advance(*wm, 2.0);
    // Coming back from full screen brings another read, and the window may be put into its slot
    // again. The pass after the 2 s wait takes up what that left, so the one after it must find
    // nothing.
    desk->setFullScreen(b, false);
    pass();
    advance(*wm, 2.0);
    pass();
    EXPECT_EQ(pass(), 0) << log.dump();

    // A window the list shows unchanged is still read by the full pass every 30 s.
    advance(*wm, 30.0);
    // Two and not three, because c lost its record when it was minimised.
    EXPECT_EQ(pass(), 2);
}

TEST_F(ReconcileTest, AHungApplicationGetsOneReadAndOneDiscoveryAtATime) {
    pid_t hung = launch("Hung");
    pid_t fine = launch("Fine");
    uint32_t h1 = open(hung, CGRect(100, 100, 500, 400));
    uint32_t h2 = open(hung, CGRect(100, 500, 500, 300));
    uint32_t f1 = open(fine, CGRect(700, 100, 500, 400));
    startManager();
    loop.cancel(wm->reconcileTimer);
    ASSERT_EQ(wm->windows.size(), 3u);
    // From here on the reads sent to this application stay unanswered.
    desk->setBehaviour(hung, 0, true);
    wm->healing->reconcile();
    EXPECT_EQ(wm->healing->lastPassReads, 3);
    // Each round waits for the answering application alone; waiting for the hung one would block
    // the test. Its two windows keep their outstanding marks, so a pass has at most f1 left to
    // read, however many passes run.
    for (int pass = 0; pass < 60; ++pass) {
        wm->actors.at(fine)->waitIdle();
        loop.drain();
        wm->healing->reconcile();
    }
    EXPECT_LE(wm->healing->lastPassReads, 1) << "the hung application's windows are not read again";
    EXPECT_TRUE(wm->healing->healReading.count(h1));
    EXPECT_TRUE(wm->healing->healReading.count(h2));
    // Discovery is held back in the same way, but by process and not by window.
    EXPECT_TRUE(wm->healing->rediscovering.count(hung));
    // The answering application's read and discovery come back (polled, with a deadline).
    EXPECT_TRUE(test::eventually([&] {
        wm->actors.at(fine)->waitIdle();
        loop.drain();
        return !wm->healing->healReading.count(f1) && !wm->healing->rediscovering.count(fine);
    }));
    // Lets the application answer again before the fixture is torn down, so its outstanding read
    // can end.
    desk->setBehaviour(hung, 0, false);
}

}  // namespace
}  // namespace vorn::test
