/*
 * Checks the labels, symbols and marks that ring menus show. `RingLooks::slice` turns a configured
 * action name into a slice, `agentSlices` does so for running agents, and `themeChildren` and
 * `workspaceChildren` build the entries of two submenus. `agentsSummary` works on the slices that
 * `agentSlices` made, so that test feeds the one into the other.
 */
#include <gtest/gtest.h>

#include "VornCore/theme/RingLooks.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace {

using RingLooks::Tone;

// A name that gives no usable action still fills its place: the slice gets the name in capitals
// with " ?", a question mark symbol and the dead tone, and `runs()` is false. That holds for
// unknown names such as "warp_drive" and also for "quit", "ring" and "leader".
TEST(RingNavLooks, NamesGiveTheirLooksOrDeadSlots) {
    struct Case {
        const char* name;
        const char* label;
        const char* symbol;
        Tone tone;
        bool runs;
    } cases[] = {
        {"move_right", "MOVE RIGHT", "arrow.right", Tone::normal, true},
        {"MOVE_RIGHT", "MOVE RIGHT", "arrow.right", Tone::normal, true},
        {"video_toggle", "VORN·TV", "tv", Tone::normal, true},
        {"togglelayout", "TOGGLE LAYOUT", "rectangle.split.3x1", Tone::normal, true},  // by case name
        {"quit", "QUIT ?", "questionmark", Tone::dead, false},
        {"ring", "RING ?", "questionmark", Tone::dead, false},
        {"leader", "LEADER ?", "questionmark", Tone::dead, false},
        {"warp_drive", "WARP_DRIVE ?", "questionmark", Tone::dead, false},
    };
    for (const auto& c : cases) {
        auto s = RingLooks::slice(c.name);
        EXPECT_EQ(s.label, c.label) << c.name;
        EXPECT_EQ(s.symbol, c.symbol) << c.name;
        EXPECT_EQ(s.tone, c.tone) << c.name;
        EXPECT_EQ(s.runs(), c.runs) << c.name;
    }
    // An action without a look of its own shows its description in capitals on a circle.
    auto plain = RingLooks::slice("workspace_3");
    // The action is dereferenced two lines further on, so the test has to stop here if it is
    // empty.
    ASSERT_TRUE(plain.action);
    EXPECT_EQ(plain.symbol, "circle");
    // The expected label is computed from the description, so rewording an action does not break
    // this test.
    EXPECT_EQ(plain.label, UnicodeText::upper(Hotkeys::desc(*plain.action)));
    EXPECT_EQ(RingLooks::unknownWarning("window", "warp_drive"),
              "ring.window: no action 'warp_drive' — `vorn do --list` names them (quit is never on a ring)");
}

TEST(RingNavLooks, NineAgentsGiveSevenSlicesAndMore) {
    std::vector<RingLooks::Agent> agents;
    // The process numbers run from 100 to 108, which lets a slice be traced to its agent. Agent 1
    // waits, agent 2 is set to sleeping below, and the others work.
    for (int i = 0; i < 9; ++i) agents.push_back({100 + i, "PROJ" + std::to_string(i), i == 1 ? "waiting" : "working"});
    agents[2].state = "sleeping";
    auto slices = RingLooks::agentSlices(agents);
    ASSERT_EQ(slices.size(), 8u);
    EXPECT_EQ(slices[0].label, "PROJ0 · WORKING");
    EXPECT_EQ(slices[0].tone, Tone::normal);
    EXPECT_EQ(slices[0].agentPid, 100);
    EXPECT_EQ(slices[1].tone, Tone::waiting);
    EXPECT_EQ(slices[2].tone, Tone::idle);
    // Eight slices are the maximum. Nine agents do not fit, so the first seven keep a slice and
    // the last one stands for the other 9 - 7 = 2, opening `multiTerm` instead of a single agent.
    EXPECT_EQ(slices[7].label, "+2 MORE · DERODADODE");
    EXPECT_EQ(slices[7].symbol, "ellipsis");
    EXPECT_EQ(slices[7].action, Hotkeys::Action::multiTerm);
    agents.resize(8);
    EXPECT_EQ(RingLooks::agentSlices(agents).size(), 8u) << "eight agents all fit";

    std::vector<std::optional<RingLooks::Slice>> shown;
    // An empty list is reported differently from one in which nobody waits.
    EXPECT_EQ(RingLooks::agentsSummary(shown), "NO AGENTS");
    for (auto& s : slices) shown.push_back(s);
    EXPECT_EQ(RingLooks::agentsSummary(shown), "1 WAITING");
    // This removes the one waiting slice. The idle agent and the "more" slice are still shown, and
    // neither keeps the summary from being quiet.
    shown.erase(shown.begin() + 1);
    EXPECT_EQ(RingLooks::agentsSummary(shown), "ALL QUIET");
}

TEST(RingNavLooks, ThemeChildrenPerLookWithTheirCurrentMarks) {
    size_t builtIn = Palette::all().size(), dash = Palette::dash().size();
    struct Case {
        ThemeLook look;
        // Four looks come first in each list, followed by the palettes that the look can use.
        // Cassette takes both lists, 9 + 1 palettes, and so has 14 children; plain takes none and
        // has 4.
        size_t palettes;
    } cases[] = {{ThemeLook::st, Palette::inFamily(ThemeFamily::dovar).size()},
                 {ThemeLook::dash, Palette::inFamily(ThemeFamily::dash).size()},
                 {ThemeLook::cassette, builtIn + dash},
                 {ThemeLook::plain, 0}};
    for (auto c : cases) {
        auto children = RingLooks::themeChildren(c.look, Palette::scannerRed().qualifiedName());
        ASSERT_EQ(children.size(), 4 + c.palettes) << int(c.look);
        int currentLooks = 0;
        // `current` is a bool and adds 0 or 1, so the sum shows that exactly one look is marked.
        for (size_t i = 0; i < 4; ++i) currentLooks += children[i].current;
        EXPECT_EQ(currentLooks, 1);
    }
    auto cassette = RingLooks::themeChildren(ThemeLook::cassette, Palette::scannerRed().qualifiedName());
    EXPECT_EQ(cassette[2].label, "CASSETTE · LEAN AMBER CHROME — THE DESKTOP SHOWS THROUGH");
    EXPECT_EQ(cassette[2].shortText, "CAS");
    EXPECT_TRUE(cassette[2].current);
    // The dash palettes follow the built-in ones, which puts Scanner Red, the current palette, at
    // the very end.
    const auto& last = cassette.back();
    EXPECT_EQ(last.label, "CASSETTE · DASH SCANNER RED");
    EXPECT_EQ(last.shortText, "SCA");
    EXPECT_EQ(last.swatch, Palette::scannerRed().primary);
    EXPECT_TRUE(last.current);
    // Index 4 is the first entry after the looks, so it is a palette, and not the current one.
    EXPECT_FALSE(cassette[4].current);
    EXPECT_EQ(cassette[4].choice, RingLooks::Child::Choice::palette);
}

TEST(RingNavLooks, WorkspaceChildren) {
    // Workspaces count from 0 in the code and from 1 on screen: index 3 is current and reads
    // "WORKSPACE 4".
    auto children = RingLooks::workspaceChildren(9, 3);
    ASSERT_EQ(children.size(), 9u);
    EXPECT_EQ(children[3].label, "WORKSPACE 4");
    EXPECT_EQ(children[3].shortText, "4");
    EXPECT_TRUE(children[3].current);
    EXPECT_FALSE(children[0].current);
    EXPECT_EQ(children[8].workspace, 8);
    // A single workspace leaves nothing to switch to, so the submenu is empty instead of holding
    // one entry.
    EXPECT_TRUE(RingLooks::workspaceChildren(1, 0).empty());
}

}  // namespace
}  // namespace vorn
