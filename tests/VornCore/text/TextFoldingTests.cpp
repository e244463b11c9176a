// Folding and word runs for name matching, and comparison ignoring case.
#include "VornCore/text/TextFolding.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "VornCore/text/UnicodeText.h"

using namespace vorn::UnicodeText;

TEST(TextFolding, FoldsCaseAndDiacritics) {
    EXPECT_EQ(folded("ÉCOLE Ñandú"), "ecole nandu");
    EXPECT_EQ(graphemeClusters("a\u0301b\U0001F44D\U0001F3FD").size(), 3u);
    EXPECT_EQ(letterDigitRuns("safari-notes 2.0 (β)"), (std::vector<std::string>{"safari", "notes", "2", "0", "β"}));
    EXPECT_EQ(whitespaceWords(" a\u00A0b\n c "), (std::vector<std::string>{"a", "b", "c"}));
    // Malformed bytes read as U+FFFD instead of failing.
    EXPECT_EQ(letterDigitRuns("ab\xFF" "cd"), (std::vector<std::string>{"ab", "cd"}));
}

TEST(TextFolding, EqualIgnoringCaseUsesFullFoldingOnly) {
    // Each row: two names and whether they are equal ignoring case.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Amber", "AMBER", true},
        {"straße", "STRASSE", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},
        {"", "", true},
        // Unlike `folded`, diacritics still count.
        {"Ecole", "École", false},
        {"Amber", "Amber ", false},
    };
    for (const auto& [a, b, equal] : cases) EXPECT_EQ(equalIgnoringCase(a, b), equal) << a << " / " << b;
}
