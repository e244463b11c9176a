// Window search ranking and the terminal tab helpers.
#include "VornCore/layout/CmuxSidebar.h"
#include "VornCore/layout/TabStrip.h"
#include "VornCore/layout/TabTitle.h"
#include "VornCore/layout/WindowSearch.h"

#include <gtest/gtest.h>

using namespace vorn;
using WindowSearch::Candidate;

namespace {

// A candidate without a tab index is the window itself. The fixed 1 is the same in both builders,
// so it cannot account for a difference in order.
Candidate window(WindowID id, std::string app, std::string title, int recency = 0) {
    return Candidate{id, std::move(app), std::move(title), 1, recency, std::nullopt};
}

// The index comes before the recency here, the reverse of the order in Candidate, so that the
// recency can be left out.
Candidate tab(WindowID id, std::string app, std::string title, int index, int recency = 0) {
    return Candidate{id, std::move(app), std::move(title), 1, recency, index};
}

// "id" or "id/tab" per result, for compact expectations.
std::vector<std::string> keys(const std::vector<Candidate>& list) {
    std::vector<std::string> out;
    // The tab index is added only when there is one, so "5" is the window and "5/0" its first tab.
    for (const auto& c : list) out.push_back(std::to_string(c.id) + (c.tab ? "/" + std::to_string(*c.tab) : ""));
    return out;
}

using Keys = std::vector<std::string>;

}  // namespace

// Recency runs against the expected order: the weakest match is the most recent. A ranking by
// recency first would give 1, 2, 3. Window 4 matches nowhere and is left out.
TEST(WindowSearch, AppBeginsBeforeTitleWordBeforeInsideAWord) {
    const std::vector<Candidate> all{
        window(1, "Mail", "grosafari notes", 0),
        window(2, "Notes", "Safari Notes", 1),
        window(3, "Safari", "Start Page", 2),
        window(4, "Terminal", "zsh", 3),
    };
    EXPECT_EQ(keys(WindowSearch::rank("safari", all)), (Keys{"3", "2", "1"}));
}

TEST(WindowSearch, CaseAndAccentsFoldAway) {
    const std::vector<Candidate> all{window(1, "Finder", "Résumé drafts"), window(2, "Préview", "scan"),
                                     window(3, "Terminal", "zsh")};
    EXPECT_EQ(keys(WindowSearch::rank("RÉSUMÉ", all)), keys(WindowSearch::rank("resume", all)));
    // The comparison above would also hold if both searches found nothing, so the result itself is
    // checked too.
    EXPECT_EQ(keys(WindowSearch::rank("RÉSUMÉ", all)), (Keys{"1"}));
    EXPECT_EQ(keys(WindowSearch::rank("PREVIEW", all)), (Keys{"2"}));
}

// Each word may match in a different place: "safari" in the application and "git" at the start of
// "GitHub". One word without a match drops the candidate, however well the others do.
TEST(WindowSearch, EveryWordMustMatch) {
    const std::vector<Candidate> all{window(1, "Safari", "GitHub"), window(2, "Safari", "News")};
    EXPECT_EQ(keys(WindowSearch::rank("safari git", all)), (Keys{"1"}));
    EXPECT_TRUE(WindowSearch::rank("safari gitlab", all).empty());
}

TEST(WindowSearch, TiesGoToRecencyThenIdThenWindowBeforeTabs) {
    // Listed out of order, so the input order cannot pass for the result. Recency 0 puts id 5
    // first, with the window ahead of tabs 0 and 1. Windows 7 and 9 share recency 2 and fall back
    // to their ids.
    const std::vector<Candidate> all{
        tab(5, "iTerm2", "build", 1, 0), window(9, "Editor", "build", 2), window(7, "Editor", "build", 2),
        window(5, "Editor", "build", 0), tab(5, "iTerm2", "build", 0, 0),
    };
    // Window 5 and its tabs score alike only if the app does not differ; here window 5 scores 2
    // ("build" begins a title word), as do the tabs.
    EXPECT_EQ(keys(WindowSearch::rank("build", all)), (Keys{"5", "5/0", "5/1", "7", "9"}));
}

// The tab has the lowest recency and would lead the list if tabs were not left out. Windows 2 and
// 3 tie at 5, so the lower id goes first.
TEST(WindowSearch, EmptyQueryListsWindowsOnly) {
    const std::vector<Candidate> all{window(3, "A", "x", 5), tab(1, "T", "t", 0, 0), window(2, "B", "y", 5),
                                     window(8, "C", "z", 1)};
    EXPECT_EQ(keys(WindowSearch::rank("", all)), (Keys{"8", "2", "3"}));
    // A query of blanks holds no words and so acts like an empty one.
    EXPECT_EQ(keys(WindowSearch::rank(" \t ", all)), (Keys{"8", "2", "3"}));
}

// The keyword is a filter and not a search word: no application or title here contains "tab", yet
// all three tabs are listed.
TEST(WindowSearch, TabKeywordRestrictsToTabs) {
    const std::vector<Candidate> all{
        window(1, "Terminal", "server logs"),
        tab(1, "Terminal", "server", 1, 0),
        tab(1, "Terminal", "client", 0, 0),
        tab(2, "iTerm2", "server", 0, 3),
    };
    EXPECT_EQ(keys(WindowSearch::rank("tab", all)), (Keys{"1/0", "1/1", "2/0"}));
    EXPECT_EQ(keys(WindowSearch::rank("TABS", all)), (Keys{"1/0", "1/1", "2/0"}));
    // The rest of the query still has to match, so "client" drops out, and the filter removes the
    // window titled "server logs".
    EXPECT_EQ(keys(WindowSearch::rank("server tab", all)), (Keys{"1/1", "2/0"}));
}

TEST(WindowSearch, TabsEarnAnAppPointOnlyForWordsLongerThanTwo) {
    const std::vector<Candidate> all{tab(1, "iTerm2", "build", 0), tab(2, "Terminal", "main", 0)};
    // "ter" begins the app word "terminal": 1 point, title not consulted.
    EXPECT_EQ(keys(WindowSearch::rank("ter", all)), (Keys{"2/0"}));
    // "te" is too short for the app point and occurs in no title.
    EXPECT_TRUE(WindowSearch::rank("te", all).empty());
    // Two letters are enough to match a title; the length limit concerns only the application's
    // name.
    EXPECT_EQ(keys(WindowSearch::rank("bu", all)), (Keys{"1/0"}));
}

// A radio button counts as a tab if its subrole is missing or is the tab one; any other subrole
// rules it out. The label takes the title, then the description if the title is empty or missing,
// then an empty string.
TEST(TabStrip, RolesAndLabels) {
    EXPECT_TRUE(TabStrip::isTab("AXRadioButton", std::nullopt));
    EXPECT_TRUE(TabStrip::isTab("AXRadioButton", "AXTabButton"));
    EXPECT_FALSE(TabStrip::isTab("AXRadioButton", "AXSegment"));
    EXPECT_FALSE(TabStrip::isTab("AXButton", std::nullopt));
    EXPECT_FALSE(TabStrip::isTab(std::nullopt, std::nullopt));
    EXPECT_EQ(TabStrip::label("zsh", "desc"), "zsh");
    EXPECT_EQ(TabStrip::label("", "desc"), "desc");
    EXPECT_EQ(TabStrip::label(std::nullopt, std::nullopt), "");
}

TEST(TabTitle, Clean) {
    // The usage marker is cut at its last occurrence together with what follows, then a "Pinned"
    // before it goes too. Spaces after the marker shield it: "vim - Memory usage  " keeps it and
    // is only trimmed. The marker needs the dash before it, so a bare "Memory usage" is a title.
    const std::pair<const char*, const char*> cases[] = {
        {"zsh - Memory usage", "zsh"},
        {"  vim - Pinned - Memory usage", "vim"},
        {"vim - Memory usage  ", "vim - Memory usage"},
        {"a - Memory usage - b - Memory usage - 12 MB", "a - Memory usage - b"},
        {"logs - Pinned", "logs"},
        {"\tplain\t", "plain"},
        {"Memory usage", "Memory usage"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TabTitle::clean(in), out) << in;
}

TEST(CmuxSidebar, Parse) {
    EXPECT_EQ(CmuxSidebar::parse("api, workspace 3"), (CmuxSidebar::Entry{"api", 3}));
    // The split is at the last ", workspace ", so the name may contain that text itself. Words
    // after the number are ignored.
    EXPECT_EQ(CmuxSidebar::parse("a, workspace b, workspace 12  selected"), (CmuxSidebar::Entry{"a, workspace b", 12}));
    // Workspace numbers start at 1.
    EXPECT_EQ(CmuxSidebar::parse("api, workspace 0"), std::nullopt);
    EXPECT_EQ(CmuxSidebar::parse("api, workspace two"), std::nullopt);
    // An entry needs a name as well as a number.
    EXPECT_EQ(CmuxSidebar::parse(", workspace 2"), std::nullopt);
    EXPECT_EQ(CmuxSidebar::parse("api, workspace "), std::nullopt);
    EXPECT_EQ(CmuxSidebar::parse("api workspace 2"), std::nullopt);
    // Too large for a 32-bit integer: it is refused, not wrapped or clamped.
    EXPECT_EQ(CmuxSidebar::parse("api, workspace 99999999999"), std::nullopt);
}
