// Limited searches and UTF-16 ranges of the ICU regular expressions.
#include "VornCore/text/IcuRegex.h"

#include <gtest/gtest.h>

#include <string>

using vorn::IcuRegex;

TEST(IcuRegex, RangesCountUtf16Units) {
    IcuRegex re("(b+)(x)?");
    // The emoji before the first match takes two code units; the accented letter one.
    auto found = re.rangesWithin(u"\U0001F600bb é b", IcuRegex::outsideTextLimit);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ((*found)[0].groups[0], (IcuRegex::Range{2, 2}));
    EXPECT_EQ((*found)[0].groups[1], (IcuRegex::Range{2, 2}));
    EXPECT_EQ((*found)[0].groups[2], std::nullopt);
    EXPECT_EQ((*found)[1].groups[0], (IcuRegex::Range{7, 1}));
}

TEST(IcuRegex, RunawaySearchesStopAtTheLimit) {
    IcuRegex re("(a+)+b");
    std::string text(40, 'a');
    EXPECT_FALSE(re.containsWithin(text, 10));
    EXPECT_FALSE(re.allWithin(text, 10));
    std::u16string text16(40, u'a');
    EXPECT_FALSE(re.rangesWithin(text16, 10));
    // An ordinary search under the same limit answers.
    EXPECT_EQ(re.containsWithin("xxaab", 10), true);
    EXPECT_EQ(re.containsWithin(u"xxaa", 10), false);
    auto all = re.allWithin("ab aab", 10);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[1].groups[0], "aab");
}
