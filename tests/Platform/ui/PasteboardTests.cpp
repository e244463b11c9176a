#include <gtest/gtest.h>

#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/URLOpener.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

TEST(Pasteboard, ClearingRaisesTheChangeCountAndTypesKeepTheirData) {
    Pasteboard& board = Pasteboard::withName("test.pasteboard");
    int before = board.changeCount();
    EXPECT_EQ(board.clearContents(), before + 1);
    EXPECT_TRUE(board.setString("hello"));
    EXPECT_TRUE(board.setData(std::string("\x89PNG\0\1", 6), PasteboardType::png));
    EXPECT_TRUE(board.setString("hello again"));
    EXPECT_EQ(board.changeCount(), before + 1);  // writing after a clear does not count again
    EXPECT_EQ(board.string(), "hello again");
    EXPECT_EQ(board.data(PasteboardType::png)->size(), 6u);
    EXPECT_EQ(board.types(), (std::vector<std::string>{PasteboardType::string, PasteboardType::png}));
    EXPECT_EQ(board.availableType({PasteboardType::tiff, PasteboardType::png}), std::string(PasteboardType::png));
    EXPECT_FALSE(board.setData("x", ""));
    board.clearContents();
    EXPECT_FALSE(board.string());
    EXPECT_NE(&Pasteboard::general(), &board);
}

TEST(URLOpener, RecordsURLsWithoutStartingAnythingUnlessAllowed) {
    ScopedEnv noOpen("VORN_OPEN_URLS", std::nullopt);
    URLOpener::reset();
    struct Case { const char* text; bool url; };
    std::vector<Case> cases = {
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", true},
        {"https://mail.google.com", true},
        {"mail.google.com", false},
        {"https://bad host", false},
        {"1http://x", false},
        {"", false},
        {"https:", false},
    };
    for (const auto& c : cases) EXPECT_EQ(URLOpener::open(c.text), c.url) << c.text;
    EXPECT_EQ(URLOpener::opened().size(), 2u);
    EXPECT_EQ(URLOpener::opened()[1], "https://mail.google.com");
}

}  // namespace
}  // namespace vorn::test
