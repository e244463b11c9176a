// Characters, case mapping and trimming of UTF-8 text.
#include "VornCore/text/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace vorn::UnicodeText;

TEST(UnicodeText, GraphemeClustersCoverEveryByte) {
    using Pieces = std::vector<std::string_view>;
    struct Case {
        std::string_view text;
        Pieces pieces;
    };
    const Case cases[] = {
        {"", {}},
        {"ab\r\nc", {"a", "b", "\r\n", "c"}},
        // A quote followed by a combining mark is not a plain quote.
        {"\"\u0301x", {"\"\u0301", "x"}},
        {"\U0001F44D\U0001F3FDa", {"\U0001F44D\U0001F3FD", "a"}},
        // Invalid bytes stay where they were, each in a character of its own.
        {"a\xFF\xFE" "b", {"a", "\xFF", "\xFE", "b"}},
    };
    for (const auto& c : cases) {
        auto got = graphemeClusters(c.text);
        EXPECT_EQ(got, c.pieces) << c.text;
        EXPECT_EQ(got.size(), characterCount(c.text)) << c.text;
        if (!got.empty()) {
            EXPECT_EQ(static_cast<std::size_t>(got.back().data() - c.text.data()), lastCharacterStart(c.text)) << c.text;
        }
    }
}

TEST(UnicodeText, CaseMappingIsFull) {
    EXPECT_EQ(upper("straße"), "STRASSE");
    EXPECT_EQ(upper("abc-1"), "ABC-1");
    EXPECT_EQ(lower("ÀB"), "àb");
    // Invalid bytes come out as U+FFFD.
    EXPECT_EQ(upper("\xFF" "é"), "\uFFFD" "É");
}

TEST(UnicodeText, TrimSpacesKeepsLineBreaksTrimWhiteDoesNot) {
    const std::string_view text = "\t\u00A0\u3000 name\u2003\n \t";
    EXPECT_EQ(trimSpaces(text), "name\u2003\n");
    EXPECT_EQ(trimWhite(text), "name");
    EXPECT_EQ(trimWhiteEnd(text), "\t\u00A0\u3000 name");
    // Invalid bytes stop a trim and stay as they are.
    EXPECT_EQ(trimSpaces(" \xFF "), "\xFF");
}
