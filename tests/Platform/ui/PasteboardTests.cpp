/*
 * Checks a named pasteboard through one sequence: clearing raises the change count once, and
 * writes then add or replace data by type.
 */
#include <gtest/gtest.h>

#include "Platform/ui/Pasteboard.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

TEST(Pasteboard, ClearingRaisesTheChangeCountAndTypesKeepTheirData) {
    Pasteboard& board = Pasteboard::withName("test.pasteboard");
    int before = board.changeCount();
    EXPECT_EQ(board.clearContents(), before + 1);
    EXPECT_TRUE(board.setString("hello"));
    // The explicit length keeps the NUL byte and what follows it.
    EXPECT_TRUE(board.setData(std::string("\x89PNG\0\1", 6), PasteboardType::png));
    EXPECT_TRUE(board.setString("hello again"));
    EXPECT_EQ(board.changeCount(), before + 1);  // writing after a clear does not count again
    EXPECT_EQ(board.string(), "hello again");
    EXPECT_EQ(board.data(PasteboardType::png)->size(), 6u);
    // Rewriting the string kept its first place.
    EXPECT_EQ(board.types(), (std::vector<std::string>{PasteboardType::string, PasteboardType::png}));
    // The caller's order decides; tiff is absent, so png is next.
    EXPECT_EQ(board.availableType({PasteboardType::tiff, PasteboardType::png}), std::string(PasteboardType::png));
    EXPECT_FALSE(board.setData("x", ""));
    board.clearContents();
    EXPECT_FALSE(board.string());
    EXPECT_NE(&Pasteboard::general(), &board);
}

}  // namespace
}  // namespace vorn::test
