/*
 * Builds the agents menu from one plain Inputs value and checks the resulting tree of items by
 * title, action and enabled state. Each section depends on a few of the inputs, so the tests fill
 * in just those and then change one field and build again to see its effect. The helpers flatten
 * one level of the tree to titles or look up an item by title, and submenus are reached through
 * the children of the item found.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/AgentsMenu.h"

namespace vorn {
namespace {

using AgentsMenu::Item;

// Reads one level and leaves children out; a separator shows as "---", so the order and number of
// separators are compared as well.
std::vector<std::string> titles(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.separator ? "---" : i.title);
    return out;
}

// Searches this level only and returns null when nothing matches. The pointer leads into the given
// vector, so that menu must outlive it.
const Item* find(const std::vector<Item>& items, const std::string& title) {
    for (const auto& i : items)
        if (i.title == title) return &i;
    return nullptr;
}

TEST(AgentsMenu, EmptyDeskWithRecentProjects) {
    AgentsMenu::Inputs in;
    in.home = "/home/u";
    in.recent = {"/home/u/src/vorn", "/work/other"};
    auto menu = AgentsMenu::build(in);
    // Without live agents or other Macs the menu ends with its last item, not a separator.
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"NEW IN PROJECT", "NEW IN FOLDER", "NEW SHELL"}));
    // A folder's row is its last path component in capitals, three spaces and the path with the
    // home folder shortened to ~. The path /work/other lies outside home and stays whole.
    EXPECT_EQ(titles(find(menu, "NEW IN PROJECT")->children),
              (std::vector<std::string>{"VORN   ~/src/vorn", "OTHER   /work/other"}));
    EXPECT_EQ(titles(find(menu, "NEW IN FOLDER")->children), (std::vector<std::string>{"CLAUDE\u2026", "SHELL\u2026"}));
    const auto& shell = find(menu, "NEW SHELL")->children;
    EXPECT_EQ(titles(shell), (std::vector<std::string>{"A VORN\u00B7TERM WINDOW", "HOME   ~", "---", "VORN   ~/src/vorn",
                                                       "OTHER   /work/other", "---", "FOLDER\u2026"}));
    // The window row stays visible but cannot be chosen in this setup, where laneHolder is not
    // set.
    EXPECT_FALSE(shell[0].enabled);
}

// A current folder adds the two NEW rows at the top, and each program in found gets its own
// submenu and a row under NEW IN FOLDER.
TEST(AgentsMenu, CurrentProjectKindsAndLaneHolder) {
    AgentsMenu::Inputs in;
    in.home = "/home/u";
    in.recordFolder = "/home/u/src/vorn";
    in.currentFolder = "/home/u/src/vorn";
    in.recent = {"/home/u/src/vorn", "/work/other"};
    in.found = {"codex", "agy"};
    in.structured = true;
    in.laneHolder = true;
    auto menu = AgentsMenu::build(in);
    EXPECT_EQ(menu[0].title, "NEW \u00B7 VORN");
    EXPECT_EQ(menu[0].action.kind, AgentsMenu::Action::Kind::pickNew);
    EXPECT_EQ(menu[1].title, "NEW \u00B7 STRUCTURED \u00B7 VORN");
    EXPECT_TRUE(menu[1].enabled);
    EXPECT_EQ(titles(find(menu, "NEW IN FOLDER")->children),
              (std::vector<std::string>{"CLAUDE\u2026", "CLAUDE-STRUCTURED\u2026", "CODEX\u2026", "AGY\u2026", "SHELL\u2026"}));
    const auto& codex = find(menu, "NEW CODEX")->children;
    EXPECT_EQ(codex[0].title, "STRUCTURED \u00B7 A DERODADODE TAB");
    // The current folder once at the top, not again among the recent ones.
    EXPECT_EQ(titles(codex), (std::vector<std::string>{"STRUCTURED \u00B7 A DERODADODE TAB", "VORN   ~/src/vorn", "---",
                                                       "OTHER   /work/other", "---", "FOLDER\u2026"}));
    // Of the two found programs, codex opens with the structured tab and agy with the plain window
    // row.
    EXPECT_EQ(find(menu, "NEW AGY")->children[0].title, "A VORN\u00B7TERM WINDOW");
    EXPECT_EQ(menu.back().title, "NEW SHELL") << testing::PrintToString(titles(menu));
    // With the current folder the only recent one, its run is empty: one separator, not two.
    in.recent = {"/home/u/src/vorn"};
    // The temporary menu lives until the end of this full expression, and titles copies the
    // strings, so find may point into it here.
    EXPECT_EQ(titles(find(AgentsMenu::build(in), "NEW CODEX")->children),
              (std::vector<std::string>{"STRUCTURED \u00B7 A DERODADODE TAB", "VORN   ~/src/vorn", "---", "FOLDER\u2026"}));
    in.recent = {"/home/u/src/vorn", "/work/other"};
    auto runs = AgentsMenu::folderRuns(true, true, {"codex"});
    // Claude and its structured form come first, which puts codex at index 2. With both flags off
    // the structured entry is gone, codex moves to index 1 and its label loses the suffix.
    EXPECT_EQ(runs[2], (std::pair<std::string, std::string>{"codex", "Start Codex \u00B7 structured"}));
    EXPECT_EQ(AgentsMenu::folderRuns(false, false, {"codex"})[1].second, "Start Codex");
    in.structured = false;
    // Without structured support the second row stays in its place and is only disabled, so the
    // rows below do not shift.
    EXPECT_FALSE(AgentsMenu::build(in)[1].enabled);
}

TEST(AgentsMenu, LostLiveOutsideAndRemoteSections) {
    AgentsMenu::Inputs in;
    // The third field is the session's last known title; without one the RESUME row ends after the
    // name.
    in.lost = {{"s1", "ALPHA", std::string("Fix the build")}, {"s2", "BETA", std::nullopt}};
    in.outsideTabs = 2;
    in.untabbed = {{4711, "GAMMA", "WORKING", "TERMINAL"}};
    RemoteLobbyRules::Listed a{"mbp", "mbp", "r1", "zed", "claude", "idle", "", 10, "/x"};
    RemoteLobbyRules::Listed b{"mbp", "mbp", "r2", "abe", "claude", "working", "agent", 11, "/y"};
    // A remote holds its name, an optional session list and an optional error. No list means the
    // answer is still awaited, shown as ASKING with a count of 0. An error adds an UNREACHABLE row
    // on top, while the old list still counts, here as a singular SESSION.
    in.remotes = {{"mbp", std::vector<RemoteLobbyRules::Listed>{a, b}, std::nullopt},
                  {"studio", std::nullopt, std::nullopt},
                  {"mini", std::vector<RemoteLobbyRules::Listed>{a}, std::string("ssh: timeout")}};
    // Marks r1 on mbp as already open in a tab, which makes its row LINKED and leaves r2 as the
    // single row to add.
    in.remoteTabs = {{"mbp", "r1"}};
    auto menu = AgentsMenu::build(in);
    EXPECT_EQ(menu[0].title, "LOST IN RESTART \u00B7 2");
    EXPECT_EQ(menu[1].title, "RESUME ALL 2 \u2014 ALPHA, BETA");
    // The action carries the ids rather than the names, in the order of the lost list.
    EXPECT_EQ(menu[1].action.ids, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(menu[2].title, "RESUME ALPHA  \u00B7  Fix the build");
    EXPECT_EQ(menu[3].title, "RESUME BETA");
    EXPECT_NE(find(menu, "MOVE IDLE ITERM / TERMINAL SESSIONS INTO VORN (2 THERE)\u2026"), nullptr);
    const Item* gamma = find(menu, "GAMMA  \u00B7  WORKING  \u00B7  TERMINAL");
    ASSERT_NE(gamma, nullptr) << testing::PrintToString(titles(menu));
    EXPECT_EQ(gamma->action.pid, 4711);
    const Item* mbp = find(menu, "MBP   2 SESSIONS");
    ASSERT_NE(mbp, nullptr) << testing::PrintToString(titles(menu));
    // One untabbed row: no ADD ALL; working rows first; the tabbed row is marked and disabled.
    EXPECT_EQ(titles(mbp->children), (std::vector<std::string>{"ABE  \u00B7  WORKING  \u00B7  STRUCTURED",
                                                              "ZED  \u00B7  IDLE  \u00B7  LINKED"}));
    EXPECT_FALSE(mbp->children[1].enabled);
    const Item* studio = find(menu, "STUDIO   0 SESSIONS");
    ASSERT_NE(studio, nullptr) << testing::PrintToString(titles(menu));
    EXPECT_EQ(titles(studio->children), (std::vector<std::string>{"ASKING\u2026"}));
    const Item* mini = find(menu, "MINI   1 SESSION");
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->children[0].title, "UNREACHABLE \u00B7 ssh: timeout");
    in.remoteTabs.clear();
    // Kept in a variable because the pointer found below is used in later statements.
    const auto again = AgentsMenu::build(in);
    const Item* both = find(again, "MBP   2 SESSIONS");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->children[0].title, "ADD ALL 2");
    // With both rows free, ADD ALL appears first. Its ids keep the order of the list, r1 before
    // r2, although the working r2 was shown on top above.
    EXPECT_EQ(both->children[0].action.ids, (std::vector<std::string>{"r1", "r2"}));
}

}  // namespace
}  // namespace vorn
