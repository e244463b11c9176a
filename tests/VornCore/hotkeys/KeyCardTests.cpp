/*
 * Follows key bindings from config text to the cards that show them. planBindings settles which
 * action gets which chord, the helper below collects the winners, and leaderEntries or
 * cheatSheetEntries turns them into rows. displayLabel supplies the text for one action, including
 * those left without a chord, and cardGeometry places the rows from nothing more than their number
 * and the column count.
 */
#include "VornCore/hotkeys/KeyCard.h"

#include <gtest/gtest.h>

#include "VornCore/hotkeys/BindingPlan.h"

using namespace vorn::Hotkeys;

namespace {
// The chords a plan registers when every registration succeeds.
std::map<Action, Chord> registered(const BindingPlan& plan) {
    std::map<Action, Chord> out;
    // Steps without an action are passed over, and a later step for the same action replaces the
    // earlier chord.
    for (auto& s : plan.steps)
        if (s.action) out[*s.action] = s.chord;
    return out;
}
}  // namespace

TEST(CheatSheet, LeaderEntriesAreTheExactHyperChordsSortedByKey) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> bindings;
        size_t count;
        std::optional<std::string> findKey;  // the entry of `find`, absent when it has none
    };
    const Case cases[] = {
        {"defaults", {}, 38, "/"},
        {"find with shift", {{"find", "hyper shift /"}}, 37, std::nullopt},
        {"find on y", {{"find", "hyper y"}}, 38, "Y"},
        // With hyper ⌃⇧ the shifted defaults that won their contest are plain hyper chords now:
        // bridge and the four "also" moves lose, toggle_centre, video_next and the four moves join.
        {"other hyper", {{"hyper", "ctrl shift"}}, 39, "/"},
    };
    for (const auto& c : cases) {
        auto plan = planBindings(c.bindings, defaultHyper);
        // The plan's own hyper set is used, since a "hyper" binding can replace the default given
        // to planBindings. Entries match that set exactly, so moving find to hyper shift / takes
        // it off the list and 38 becomes 37.
        auto entries = leaderEntries(registered(plan), plan.hyperMods);
        EXPECT_EQ(entries.size(), c.count) << c.name;
        std::optional<std::string> findKey;
        for (auto& e : entries) {
            EXPECT_NE(e.action, Action::leader) << c.name;
            if (e.action == Action::find) findKey = e.display;
        }
        EXPECT_EQ(findKey, c.findKey) << c.name;
        // Starting at 1 compares neighbours and also copes with an empty list, where size() - 1
        // would wrap around.
        for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1].display, entries[i].display) << c.name;
    }
}

TEST(CheatSheet, DisplayLabelFallsBackToTheDefaultChordThenADash) {
    Chord mine{16, 0x1900, "\u2303\u2325\u2318Y"};
    EXPECT_EQ(displayLabel(Action::toggleLayout, mine, defaultHyper), "\u2303\u2325\u2318Y  toggle layout");
    EXPECT_EQ(displayLabel(Action::toggleLayout, std::nullopt, std::nullopt), "\u2303\u2325\u2318T  toggle layout");
    EXPECT_EQ(displayLabel(Action::swapNext, std::nullopt, 0x1200u), "\u2303\u21E7J  swap with next")
        << "the default chord read with the registry's hyper set";
    // With an empty hyper set "hyper 3" is a key with no modifier, which the chord grammar
    // refuses.
    EXPECT_EQ(displayLabel(Action::ws3, std::nullopt, 0u), "\u2014  go to workspace 3")
        << "a default that does not parse gives a dash";
}

TEST(CheatSheet, FortyNineEntriesWithFixedWorkspaceRows) {
    auto plan = planBindings({{"focus_prev", "hyper j"}, {"workspace_2", "ctrl alt 2"}}, defaultHyper);
    auto chords = registered(plan);
    // The callback returns one label, chord and description with two spaces between; the entry
    // holds the two parts without that gap. Actions missing from the map pass nullopt, so their
    // default chord is shown.
    auto entries = cheatSheetEntries([&](Action a) {
        auto it = chords.find(a);
        return displayLabel(a, it == chords.end() ? std::nullopt : std::optional<Chord>(it->second), plan.hyperMods);
    });
    ASSERT_EQ(entries.size(), 49u);
    EXPECT_EQ(entries[0], (CardEntry{"\u2303\u2325\u2318T", "toggle layout"}));
    EXPECT_EQ(entries[5], (CardEntry{"\u2303\u2325\u2318K", "focus previous"}))
        << "an action that lost its chord shows its default";
    EXPECT_EQ(entries[46].description, std::string(desc(Action::ring)));
    // The two closing rows stand for workspaces 1 to 9, so giving workspace_2 the chord ctrl alt 2
    // doesn't alter them.
    EXPECT_EQ(entries[47], (CardEntry{"\u27261\u20139", "go to workspace"}));
    EXPECT_EQ(entries[48], (CardEntry{"\u2726\u21E71\u20139", "move window to workspace"}));
}

TEST(CheatSheet, CardGeometry) {
    struct Case {
        size_t entries, columns, rows;
        double width, height;
    };
    // Rows are entries divided by columns, rounded up: 49 over 3 gives 17. Width is 250 a column
    // plus 32, so 782; height is 22 a row plus 66, so 440. No entries still leaves the 66.
    const Case cases[] = {{38, 4, 10, 1032, 286}, {49, 3, 17, 782, 440}, {1, 3, 1, 782, 88}, {0, 4, 0, 1032, 66}};
    for (const auto& c : cases) {
        auto g = cardGeometry(c.entries, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.slots.size(), c.entries);
    }
    auto g = cardGeometry(49, 3);
    EXPECT_EQ(g.header, (vorn::Rect{0, 0, 782, 34}));
    EXPECT_EQ(g.title, (vorn::Rect{16, 7, 750, 20}));
    // Columns fill top to bottom: entry 17 starts the second column.
    EXPECT_EQ(g.slots[0].keyFrame, (vorn::Rect{16, 51, 86, 17}));
    EXPECT_EQ(g.slots[0].descriptionFrame, (vorn::Rect{106, 51, 154, 17}));
    EXPECT_EQ(g.slots[16].keyFrame.y, 51 + 16 * 22);
    EXPECT_EQ(g.slots[17].column, 1u);
    EXPECT_EQ(g.slots[17].row, 0u);
    EXPECT_EQ(g.slots[17].keyFrame, (vorn::Rect{266, 51, 86, 17}));
    // Index 48 is 2 * 17 + 14, hence column 2, row 14.
    EXPECT_EQ(g.slots[48].column, 2u);
    EXPECT_EQ(g.slots[48].row, 14u);
    EXPECT_EQ(g.slots[16].keyFrame.maxY(), 420) << "the last row ends 20 pt above the foot";
}
