// The bar tap's pure decisions: the hyper press, screen coverage, menu ownership and the walk that
// decides whether the front-most window at a press is ours.
#include <gtest/gtest.h>

#include "VornCore/windows/BarTapRules.h"

namespace vorn {
namespace {

using namespace BarTapRules;

// Made-up window lists, points and screens go into the BarTapRules functions, so no real window or
// key press is needed. win builds one list entry and facts the surroundings. Lists run from front
// to back, and a walk stops at the first window that decides, so the order of entries in a row
// matters. ourWindowTopmost also returns notes, and the last test pins their wording. Its final
// argument tells it whether the idle overlay was already reported, a state the caller has to carry
// from one call to the next.
constexpr int64_t kMe = 500, kOther = 700, kDock = 30, kNC = 40;

ListedWindow win(uint32_t n, int64_t pid, std::optional<int64_t> layer, Rect bounds, std::string owner,
                 std::optional<double> alpha = 1.0) {
    ListedWindow w;
    w.number = n;
    w.pid = pid;
    w.layer = layer;
    w.bounds = bounds;
    w.owner = owner;
    w.alpha = alpha;
    return w;
}

// Capture and island are off and nobody is frontmost unless a row asks for it, so each row shows
// the one fact that changes its outcome. The name "Front" is set only together with a pid.
Facts facts(std::optional<int64_t> frontmost = std::nullopt, bool capture = false, bool island = false) {
    Facts f;
    f.myPid = kMe;
    f.frontmostPid = frontmost;
    f.frontmostName = frontmost ? std::optional<std::string>("Front") : std::nullopt;
    f.captureLive = capture;
    f.screens = {Rect{0, 0, 1440, 900}, Rect{1440, -300, 1920, 1200}};
    // The flag is captured by value because the closure outlives this call. It gives the same
    // answer for every owner and point, and its text reappears in the island note.
    f.island = [island](const std::string&, Point) { return std::pair<bool, std::string>{island, "AXGroup 10,20 300×80"}; };
    return f;
}

TEST(BarDragTapRules, HyperPressNeedsExactlyTheHyperModifiers) {
    struct Case {
        uint64_t flags;
        bool hyper;
    } cases[] = {
        {controlFlag | optionFlag | commandFlag, true},
        {controlFlag | optionFlag | commandFlag | shiftFlag, false},          // an extra modifier spoils it
        {controlFlag | optionFlag | commandFlag | 0x00010000 | 0x00800000, true},  // caps lock and fn ignored
        {controlFlag | optionFlag, false},
        {0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isHyperPress(c.flags), c.hyper) << std::hex << c.flags;
    // The second argument replaces the default set of required modifiers, so Shift and Command
    // alone now count as the hyper press.
    EXPECT_TRUE(isHyperPress(shiftFlag | commandFlag, shiftFlag | commandFlag));
}

TEST(BarDragTapRules, CoverageUsesTheScreenHoldingThePointInDeskCoordinates) {
    // The second screen spans x 1440 to 3360 and y -300 to 900, so (2000, -200) lies on it
    // although its y is above the first screen's top.
    std::vector<Rect> screens{Rect{0, 0, 1440, 900}, Rect{1440, -300, 1920, 1200}};
    // The second screen stands higher than the first: a point above the first screen's top is on it.
    EXPECT_TRUE(coversScreen(Point{2000, -200}, 1920, 1200, screens));
    EXPECT_FALSE(coversScreen(Point{2000, -200}, 1440, 900, screens)) << "measured against the screen holding the point";
    EXPECT_TRUE(coversScreen(Point{100, 100}, 1440, 860, screens)) << "95.5 % of the first screen";
    // 850 / 900 is 94.4 % and 860 / 900 is 95.5 %, so these two rows enclose the limit from both
    // sides.
    EXPECT_FALSE(coversScreen(Point{100, 100}, 1440, 850, screens)) << "94.4 %";
    EXPECT_TRUE(coversScreen(Point{-500, 5000}, 1440, 900, screens)) << "off every screen: the main one";
    // With no screens there is nothing to measure against, and even a huge window covers none.
    EXPECT_FALSE(coversScreen(Point{0, 0}, 1e6, 1e6, {}));
}

TEST(BarDragTapRules, MenuOwnership) {
    Point p{100, 100};
    // Both rectangles hold the point (100, 100). The small one is far from covering a screen, so
    // at a menu level it counts as a menu; the full one equals the first screen and is taken as a
    // backdrop or overlay.
    Rect small{50, 50, 200, 200}, full{0, 0, 1440, 900};
    struct Case {
        const char* what;
        std::vector<ListedWindow> list;
        Facts f;
        bool owns;
    } cases[] = {
        {"ordinary window in front", {win(1, kOther, 0, small, "App"), win(2, kOther, 101, small, "Menu")}, facts(), false},
        {"missing layer counts as 0", {win(1, kOther, std::nullopt, small, "App")}, facts(), false},
        {"a menu holds the point", {win(2, kOther, 101, small, "Menu")}, facts(), true},
        {"transparent menu skipped", {win(2, kOther, 101, small, "Menu", 0.01), win(1, kOther, 0, small, "App")}, facts(), false},
        {"layer above the band skipped", {win(3, kOther, 1000, full, "Saver")}, facts(), false},
        {"Dock backdrop without island", {win(4, kDock, 20, full, "Dock")}, facts(), false},
        {"Notification Center banner", {win(5, kNC, 23, full, "Notification Center")}, facts(std::nullopt, false, true), true},
        {"full-screen overlay of the frontmost app", {win(6, kOther, 25, full, "Shot")}, facts(kOther), true},
        {"full-screen overlay while capturing", {win(6, kOther, 25, full, "Shot")}, facts(std::nullopt, true), true},
        {"idle full-screen overlay skipped", {win(6, kOther, 25, full, "Shot")}, facts(), false},
    };
    // A full-screen window within the menu levels owns the press only with a further sign: its
    // owner is frontmost, a capture is live or an island lies under the point. Without one the
    // walk goes on, and here it reaches the end of the list with no owner.
    for (const auto& c : cases) EXPECT_EQ(menuOwns(c.list, p, c.f), c.owns) << c.what;
}

// A float or any other window that is not a tile, in front at a bar, takes the press; a tile at the
// bar (its edge lies under the bar's strip), our chrome and windows of other levels leave it to the bar.
TEST(BarDragTapRules, AWindowOverTheBarThatIsNoTileTakesThePress) {
    Point p{100, 100};
    Rect small{50, 50, 200, 200}, full{0, 0, 1440, 900};
    // Window 9 belongs to our own process and is a tile, so it leaves the press to the bar. Window
    // 8 is ours too but not in this set, so the walk looks past it.
    const std::set<uint32_t> tiles{1, 9};
    struct Case {
        const char* what;
        std::vector<ListedWindow> list;
        bool over;
    } cases[] = {
        {"nothing there", {}, false},
        {"a float in front of a tile", {win(2, kOther, 0, small, "App"), win(1, kOther, 0, small, "App")}, true},
        {"a tile in front", {win(1, kOther, 0, small, "App"), win(2, kOther, 0, small, "App")}, false},
        {"our chrome looked past to the float", {win(8, kMe, 0, full, "Vorn"), win(2, kOther, 0, small, "App")}, true},
        {"our own tile", {win(9, kMe, 0, small, "Vorn"), win(2, kOther, 0, small, "App")}, false},
        {"a menu and the desktop are other levels", {win(3, kOther, 101, small, "Menu"), win(4, kDock, -20, full, "Dock")}, false},
        {"a transparent float", {win(2, kOther, 0, small, "App", 0.0)}, false},
        {"a float elsewhere", {win(2, kOther, 0, Rect{300, 300, 100, 100}, "App")}, false},
        {"missing layer counts as 0", {win(2, kOther, std::nullopt, small, "App")}, true},
    };
    // The first visible level-0 window at the point that is not our chrome settles the answer, so
    // a float behind a tile does not count.
    for (const auto& c : cases) EXPECT_EQ(windowOverBar(c.list, p, kMe, tiles), c.over) << c.what;
}

// The walk's rows: each decides, or notes and goes on to the next window.
TEST(BarDragTapRules, OurWindowTopmostTable) {
    Point p{100, 100};
    Rect small{50, 50, 200, 200}, full{0, 0, 1440, 900};
    // This window closes nearly every list below, so a row expects true exactly when the walk got
    // past everything in front of it.
    ListedWindow ours = win(9, kMe, 0, full, "Vorn");
    struct Case {
        const char* what;
        std::vector<ListedWindow> list;
        Facts f;
        bool expectOurs;
        std::optional<std::string> decider;
        bool overlay;
        size_t handoffs;
        size_t onceNotes;
        bool dockRevealed;
    } cases[] = {
        {"our window", {ours}, facts(), true, std::nullopt, false, 0, 0, false},
        {"another application's ordinary window", {win(1, kOther, 0, small, "Mail"), ours}, facts(), false,
         "Mail (pid 700, level 0)", false, 0, 0, false},
        {"live full-screen overlay above the band", {win(2, kOther, 1000, full, "Shot"), ours}, facts(kOther), false,
         "Shot live full-screen overlay (level 1000)", true, 1, 0, false},
        {"click-through overlay above the band", {win(2, kOther, 1000, full, "Shot"), ours}, facts(), true, std::nullopt,
         false, 0, 1, false},
        {"a menu in front", {win(3, kOther, 101, small, "Menu"), ours}, facts(), false, std::nullopt, false, 0, 0, false},
        {"capture overlay in the band", {win(4, kOther, 25, full, "Shot"), ours}, facts(kOther), false,
         "Shot full-screen overlay (level 25)", true, 1, 0, false},
        {"idle overlay in the band", {win(4, kOther, 25, full, "Shot"), ours}, facts(), true, std::nullopt, false, 1, 0,
         false},
        {"Notification Center island", {win(5, kNC, 23, full, "Notification Center"), ours}, facts(std::nullopt, false, true),
         false, "Notification Center island (a banner) on its level-23 sheet", true, 1, 0, false},
        {"empty Dock backdrop at the Dock level", {win(6, kDock, 20, full, "Dock"), ours}, facts(), true, std::nullopt,
         false, 0, 1, true},
        {"end of the list", {}, facts(), false, std::nullopt, false, 0, 0, false},
    };
    // Not ours does not imply a decider: a menu in front and an empty list both leave it unset.
    // Handoffs do not imply a lost press either, since the idle overlay in the band adds its note
    // there and the walk still ends at our window.
    for (const auto& c : cases) {
        // False means no idle overlay has been reported yet, which is why the idle row expects one
        // handoff.
        Topmost out = ourWindowTopmost(c.list, p, c.f, false);
        EXPECT_EQ(out.ours, c.expectOurs) << c.what;
        EXPECT_EQ(out.decider, c.decider) << c.what;
        EXPECT_EQ(out.deciderIsOverlay, c.overlay) << c.what;
        EXPECT_EQ(out.handoffs.size(), c.handoffs) << c.what;
        EXPECT_EQ(out.onceNotes.size(), c.onceNotes) << c.what;
        EXPECT_EQ(out.dockRevealed, c.dockRevealed) << c.what;
    }
}

TEST(BarDragTapRules, NotesCarryTheirTexts) {
    // The fractions show that notes cut coordinates down to whole numbers: 100.7 is written as
    // 100, where rounding would give 101.
    Point p{100.7, 200.2};
    Rect full{0, 0, 1440, 900};
    ListedWindow ours = win(9, kMe, 0, full, "Vorn");
    auto idle = ourWindowTopmost({win(4, kOther, 25, full, "Shot"), ours}, p, facts(), false);
    // The size is asserted first because indexing an empty vector below would be undefined
    // behaviour.
    ASSERT_EQ(idle.handoffs.size(), 1u);
    EXPECT_EQ(idle.handoffs[0], "bar tap: Shot overlay #4 is idle (no capture chord, not frontmost) — clicks stay with Vorn");
    EXPECT_TRUE(idle.overlayReportedIdle);
    // The same list gives no note once the flag is passed in as true, so a caller that loses
    // overlayReportedIdle would repeat the note at each press.
    auto again = ourWindowTopmost({win(4, kOther, 25, full, "Shot"), ours}, p, facts(), true);
    EXPECT_TRUE(again.handoffs.empty()) << "the idle note is given once until the next screenshot chord";

    // Window 8 shares its pid with overlay 4, which makes ownerWindowsOnScreen 2 although the walk
    // stops before reaching it. The owner is matched to the frontmost application by pid, as the
    // names "Front" and "Shot" differ.
    auto capture = ourWindowTopmost({win(4, kOther, 25, full, "Shot"), win(8, kOther, 0, full, "Shot"), ours}, p,
                                    facts(kOther), false);
    ASSERT_EQ(capture.handoffs.size(), 1u);
    EXPECT_EQ(capture.handoffs[0],
              "bar tap: press at 100,200 handed to Shot — its FULL-SCREEN window at level 25 is a capture overlay "
              "that owns the pointer [diag: frontmost=Front (IS owner) ownerWindowsOnScreen=2 win=#4]");

    auto backdrop = ourWindowTopmost({win(6, kDock, 20, full, "Dock"), ours}, p, facts(), false);
    ASSERT_EQ(backdrop.onceNotes.size(), 1u);
    // The key joins the owner's name and the level, so the same Dock window at another level would
    // get a key of its own.
    EXPECT_EQ(backdrop.onceNotes[0].first, "backdrop:Dock@20");
    EXPECT_EQ(backdrop.onceNotes[0].second,
              "bar tap: Dock has a FULL-SCREEN window at level 20 — a backdrop, not a menu; chrome clicks stay ours");
    auto island = ourWindowTopmost({win(5, kNC, 23, full, "Notification Center"), ours}, p,
                                   facts(std::nullopt, false, true), false);
    // at(0) throws on an empty list, which fails the test without a size check before it. The part
    // in brackets is the text returned by the island closure in facts.
    EXPECT_EQ(island.handoffs.at(0), "bar tap: press at 100,200 handed to Notification Center — an island on its "
                                     "level-23 sheet (AXGroup 10,20 300×80)");
}

}  // namespace
}  // namespace vorn
