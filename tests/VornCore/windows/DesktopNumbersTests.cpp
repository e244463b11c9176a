// The workspaces of every display as one row of desktops for other programs: each desktop number
// leads back to its display and workspace, and names never repeat.
#include <gtest/gtest.h>

#include <set>

#include "VornCore/windows/DesktopNumbers.h"

namespace vorn {
namespace {

using DesktopNumbers::Place;

TEST(DesktopNumbers, EachDesktopLeadsBackToItsDisplayAndWorkspaceAndNothingElseDoes) {
    struct Case {
        long desktop;
        int displays;
        std::optional<Place> expected;
    };
    const Case cases[] = {
        {0, 1, Place{0, 0}},  {8, 1, Place{0, 8}},   {9, 1, std::nullopt},  {9, 2, Place{1, 0}},
        {17, 2, Place{1, 8}}, {18, 2, std::nullopt}, {-1, 2, std::nullopt}, {0, 0, std::nullopt},
        // A pager asking for every desktop (0xFFFFFFFF) names none.
        {0xFFFFFFFFL, 2, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopNumbers::place(c.desktop, c.displays), c.expected) << c.desktop << " of " << c.displays;
    for (int d = 0; d < 3; ++d)
        for (int w = 0; w < DesktopNumbers::kPerDisplay; ++w)
            EXPECT_EQ(DesktopNumbers::place(DesktopNumbers::number(d, w), 3), (Place{d, w}));
}

TEST(DesktopNumbers, OneDisplayNamesByNumberSeveralByDisplayAndNumberNoneTwice) {
    EXPECT_EQ(DesktopNumbers::names(1), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    auto two = DesktopNumbers::names(2);
    ASSERT_EQ(two.size(), 18u);
    EXPECT_EQ(two[0], "1:1");
    EXPECT_EQ(two[9], "2:1");
    EXPECT_EQ(two[17], "2:9");
    EXPECT_EQ(std::set<std::string>(two.begin(), two.end()).size(), two.size());
}

}  // namespace
}  // namespace vorn
