// Placement of new windows: rule matching, priority, centre or side on a master-centre workspace,
// the tree slot, where an own tile goes, and floating a window centred on its display.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskSizes.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using Kind = VornConfig::RuleAction::Kind;
using Action = VornConfig::RuleAction;

struct PlacementDesk : ManagerDesk {
    LogCapture log;

    PlacementDesk() : ManagerDesk(MadeAtOnce{}) {}

    DisplayState& shown() { return *wm->displays.at(wm->displayOrder.front()); }
    WorkspaceState& space() { return shown().currentSpace(); }
    // A record on the first display's workspace 1, not yet in any layout.
    Managed& add(WindowID id, std::optional<std::string> bundle = std::nullopt, std::string app = "App",
                 std::optional<Action> hint = std::nullopt) {
        Managed record;
        record.id = id;
        record.appName = std::move(app);
        record.bundleID = std::move(bundle);
        record.display = shown().key;
        record.hint = hint;
        wm->windows[id] = record;
        return wm->windows[id];
    }
    void place(WindowID id, std::optional<std::string> bundle = std::nullopt, std::optional<Action> hint = std::nullopt) {
        add(id, std::move(bundle), "App", hint);
        wm->placement->insertIntoLayout(id);
    }
};

using PlacementTest = PlacementDesk;

TEST_F(PlacementTest, MatchRuleTakesTheFirstRuleWhoseBundleAndTitleMatch) {
    wm->placement->rules = {
        {"com.a", "^Doc", Action{Kind::float_, 0}},
        {std::nullopt, "Report", Action{Kind::centre, 0}},
        {"com.a", std::nullopt, Action{Kind::tall, 0}},
        {std::nullopt, "(", Action{Kind::focus, 0}},
        {std::nullopt, "report", Action{Kind::ambient, 0}},
    };
    struct Case {
        std::optional<std::string> bundle, title;
        std::optional<Kind> want;
    };
    const Case cases[] = {
        {"com.a", "Doc 1", Kind::float_},         // bundle and title
        {"com.a", "My Doc", Kind::tall},          // title rule fails, the bundle-only one matches
        {"com.a", "Report 3", Kind::centre},      // the earlier rule wins
        {"com.a", std::nullopt, Kind::tall},      // a title rule never matches a window without a title
        {std::nullopt, "Doc 1", std::nullopt},    // a bundle rule needs a bundle
        {"com.b", "weekly report", Kind::ambient},  // the bad pattern matches nothing
        {"com.b", "WEEKLY REPORT", std::nullopt},   // case-sensitive
        {"com.A", "Doc", std::nullopt},           // bundles compare exactly
    };
    for (const auto& c : cases) {
        auto rule = wm->placement->matchRule(c.bundle, c.title);
        EXPECT_EQ(rule ? std::optional<Kind>(rule->action.kind) : std::nullopt, c.want)
            << c.bundle.value_or("-") << " / " << c.title.value_or("-");
    }
    EXPECT_FALSE(wm->placement->regexCache.count("(")) << "a pattern that does not compile is not cached";
    EXPECT_TRUE(wm->placement->regexCache.count("report"));
}

TEST_F(PlacementTest, PriorityFromCentreHintAndAmbientLists) {
    struct Case {
        const char* name;
        std::optional<std::string> bundle;
        std::string app;
        std::optional<Action> hint;
        bool inCentre;
        Priority want;
    };
    const Case cases[] = {
        {"in the centre", std::nullopt, "App", Action{Kind::ambient, 0}, true, Priority::focus},
        {"centre hint", std::nullopt, "App", Action{Kind::centre, 0}, false, Priority::focus},
        {"first master hint", std::nullopt, "App", Action{Kind::firstMaster, 0}, false, Priority::focus},
        {"focus hint", "com.spotify.client", "Spotify", Action{Kind::focus, 0}, false, Priority::focus},
        {"ambient hint", std::nullopt, "App", Action{Kind::ambient, 0}, false, Priority::ambient},
        {"ambient bundle", "com.spotify.client", "App", std::nullopt, false, Priority::ambient},
        {"ambient name", "com.example.x", "Mail", std::nullopt, false, Priority::ambient},
        {"tall decides nothing", std::nullopt, "App", Action{Kind::tall, 0}, false, Priority::normal},
        {"plain", "com.example.x", "App", std::nullopt, false, Priority::normal},
    };
    WindowID id = 100;
    for (const auto& c : cases) {
        Managed& record = add(++id, c.bundle, c.app, c.hint);
        if (c.inCentre) space().master.centre.insert(id);
        EXPECT_EQ(wm->placement->priority(record), c.want) << c.name;
    }
}

// Centre or side on a master-centre workspace, first match wins.
TEST_F(PlacementTest, CentreOrSideOnAMasterCentreWorkspace) {
    struct Case {
        const char* name;
        std::function<void(PlacementDesk&)> before;  // the workspace holds windows 1 and 2 already
        std::optional<std::string> bundle;
        std::optional<Action> hint;
        bool centre;
        std::string line;
    };
    const Case cases[] = {
        {"focus priority", nullptr, std::nullopt, Action{Kind::focus, 0}, true, "→ centre: #9 (focus)"},
        {"pinned before it left", [](PlacementDesk& t) { t.wm->placement->leftCentre[9] = t.loop.now() - 42.7; }, std::nullopt,
         std::nullopt, true, "→ centre: #9 (pinned before it left 42 s ago)"},
        {"left too long ago", [](PlacementDesk& t) { t.wm->placement->leftCentre[9] = t.loop.now() - 600; }, std::nullopt,
         std::nullopt, false, ""},
        {"ambient", nullptr, "com.spotify.client", std::nullopt, false, "→ side: #9 (ambient)"},
        {"side stacks full",
         [](PlacementDesk& t) {
             for (WindowID id : {3u, 4u, 5u}) t.place(id);
         },
         std::nullopt, std::nullopt, true, "→ centre: #9 (side stacks full)"},
        {"learned minimum widens a side", [](PlacementDesk& t) { t.wm->sizes->learnedMin["com.wide"] = CGSize{400, 0}; },
         "com.wide", std::nullopt, false, "(learned min 400)"},
        {"learned minimum too wide for any side", [](PlacementDesk& t) { t.wm->sizes->learnedMin["com.wide"] = CGSize{700, 0}; },
         "com.wide", std::nullopt, true, "→ centre: #9 (learned min 700 px won't fit even the widest side column)"},
        // A side slot here is half the tiling height (about 420 pt): a window whose learned minimum
        // height is more would hang out of it, below the tiling area; the centre, in columns here,
        // seats it.
        {"learned minimum taller than its side slot",
         [](PlacementDesk& t) {
             t.wm->sizes->learnedMin["com.tall"] = CGSize{0, 600};
             t.space().master.sideBySideMinWidth = 300;
         },
         "com.tall", std::nullopt, true, "→ centre: #9 (learned min height 600 px won't fit its "},
        {"learned minimum height a side slot seats", [](PlacementDesk& t) { t.wm->sizes->learnedMin["com.tall"] = CGSize{0, 300}; },
         "com.tall", std::nullopt, false, ""},
        {"plain window", nullptr, std::nullopt, std::nullopt, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeManager();
        space().layoutKind = LayoutKind::masterCenter;
        place(1);
        place(2);
        if (c.before) c.before(*this);
        log.take();
        place(9, c.bundle, c.hint);
        EXPECT_TRUE(space().tree.contains(9));
        EXPECT_EQ(space().master.centre.count(9) > 0, c.centre);
        if (c.centre) {
            EXPECT_TRUE(space().master.centre.count(1)) << "the current master joins the first centre window";
        }
        auto lines = log.take();
        if (!c.line.empty()) {
            bool found = false;
            for (const auto& l : lines) found = found || l.find(c.line) != std::string::npos;
            EXPECT_TRUE(found) << c.line << "\n" << log.dump();
        }
        EXPECT_FALSE(wm->placement->leftCentre.count(9)) << "the entry is used up or expired";
    }
    EXPECT_TRUE(log.has("column widened")) << log.dump();
}

// Taller than a side slot and than the centre's rows: no slot seats it, so it floats at once
// instead of hanging below the tiling area until the health pass gives up on it.
TEST_F(PlacementTest, AWindowNoSlotSeatsFloatsAtOnce) {
    space().layoutKind = LayoutKind::masterCenter;
    place(1);
    place(2);
    wm->sizes->learnedMin["com.tall"] = CGSize{0, 600};
    place(9, "com.tall");
    EXPECT_FALSE(space().tree.contains(9));
    EXPECT_TRUE(wm->windows.at(9).floating);
    EXPECT_FALSE(space().master.centre.count(9));
    EXPECT_TRUE(log.has("\u2299 App #9 learned min height 600 px fits no slot (")) << log.dump();
}

TEST_F(PlacementTest, FirstMasterGoesFirstAndJoinsAnOccupiedCentre) {
    space().layoutKind = LayoutKind::masterCenter;
    place(1);
    place(2);
    place(3, std::nullopt, Action{Kind::firstMaster, 0});
    EXPECT_EQ(space().tree.ids().front(), 3u);
    EXPECT_TRUE(space().master.centre.empty()) << "an empty centre stays empty";
    space().master.centre.insert(2);
    place(4, std::nullopt, Action{Kind::firstMaster, 0});
    EXPECT_EQ(space().tree.ids().front(), 4u);
    EXPECT_TRUE(space().master.centre.count(4));
    EXPECT_TRUE(log.has("→ first master: #4 (rule)"));
}

// The tree leaf beside which a new window goes (dwindle workspace). The new leaf follows its
// neighbour in the tree's order.
TEST_F(PlacementTest, TheTreeSlotFollowsTallFocusSizeAndLearnedMinimum) {
    auto neighbour = [&](WindowID id) {
        auto ids = space().tree.ids();
        auto at = std::find(ids.begin(), ids.end(), id);
        return at == ids.begin() ? 0u : *(at - 1);
    };
    space().layoutKind = LayoutKind::dwindle;
    EXPECT_EQ(wm->placement->insertionTarget(shown()), std::nullopt) << "an empty tree";
    place(1);
    EXPECT_EQ(space().tree.ids(), std::vector<WindowID>{1}) << "the only leaf of an empty tree";
    place(2);  // beside 1: 1 left half, 2 right half
    place(3);  // the largest of two equal halves: the lower id, 1
    EXPECT_EQ(neighbour(3), 1u);
    // Now 1 and 3 are quarters on the left, 2 the right half: 2 is tallest and largest.
    place(4, std::nullopt, Action{Kind::tall, 0});
    EXPECT_EQ(neighbour(4), 2u);
    EXPECT_TRUE(log.has("→ tall column: #4 (rule)"));
    // The focused window on the shown workspace wins over the largest.
    wm->focused = 3;
    EXPECT_EQ(wm->placement->insertionTarget(shown()), std::optional<WindowID>(3));
    place(5);
    EXPECT_EQ(neighbour(5), 3u);
    // A focused window of another workspace does not count.
    add(6).workspace = 1;
    wm->placement->insertIntoLayout(6);
    wm->focused = 6;
    place(7);
    EXPECT_NE(neighbour(7), 6u);
    wm->focused.reset();
    // A learned minimum: only a leaf whose split leaves that much qualifies.
    Rect area = shown().tilingArea();
    wm->sizes->learnedMin["com.big"] = CGSize{area.w * 0.45, 0};
    place(8, "com.big");
    auto slots = space().tree.arrange(area, Gaps{}).frames;
    EXPECT_GE(slots.at(8).w + 1, area.w * 0.45 - 40) << "beside a leaf wide enough to split";
}

TEST_F(PlacementTest, InsertingTwiceKeepsOneLeafAndFloatsGetNone) {
    place(1);
    wm->placement->insertIntoLayout(1);
    EXPECT_EQ(space().tree.count(), 1);
    add(2).floating = true;
    wm->placement->insertIntoLayout(2);
    EXPECT_FALSE(space().tree.contains(2));
    add(3).workspace = 12;
    wm->placement->insertIntoLayout(3);  // no such workspace: nothing, no crash
    EXPECT_EQ(space().tree.count(), 1);
}

TEST_F(PlacementTest, FloatCentredCapsAtTheVisibleFrameAndCentres) {
    pid_t app = launch("Big");
    uint32_t big = open(app, CGRect(10, 40, 300, 200));
    uint32_t small = open(app, CGRect(10, 40, 300, 200));
    wm->start();
    advance(*wm, 1);
    // The size check's refusal makes them floats first; the caller's business.
    for (uint32_t id : {big, small}) {
        wm->windows.at(id).floating = true;
        space().tree.remove(id);
    }
    const CGRect visible = shown().visible;
    wm->placement->floatCentred(big, Rect{0, 0, 5000, 3000});
    wm->placement->floatCentred(small, Rect{0, 0, 401, 301});
    advance(*wm, 0.1);
    EXPECT_EQ(frameOf(big).origin, visible.origin) << "larger than the display: its top-left corner";
    EXPECT_EQ(wm->knownFrames.at(big), (Rect{visible.minX(), visible.minY(), visible.width(), visible.height()}));
    const double x = std::round(visible.midX() - 200.5), y = std::round(visible.midY() - 150.5);
    EXPECT_EQ(frameOf(small).origin, (CGPoint{x, y}));
    EXPECT_TRUE(log.has(fmt::format("⊙ Big #{} floated to the centre of {} at {},{} 401×301 — raised, an overlay now", small,
                                    shown().key, int64_t(x), int64_t(y))))
        << log.dump();
    EXPECT_TRUE(wm->lastWrite.count(small));
}

}  // namespace
}  // namespace vorn::test
