#include <gtest/gtest.h>

#include "VornCore/text/CharacterCursor.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {
namespace {

// The cursor steps over the same characters as the list, both ways.
TEST(CharacterCursor, StepsOverTheSameCharactersAsTheListBothWays) {
    const std::string texts[] = {
        "",
        "key = \"value\" # note",
        "a\r\nb\n\r",
        "cafe\u0301 = 1",                                          // a combining accent joins its letter
        "\U0001F469\u200D\U0001F467 [\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7]",  // ZWJ family, two flags
        "\xff\xfe[x]\xc3",                                         // bytes that are not UTF-8
        "\u0915\u094D\u0937 = \"\u00e9\"\r\n",
    };
    for (const auto& text : texts) {
        auto expected = UnicodeText::graphemeClusters(text);
        CharacterCursor cursor(text);
        std::vector<std::string_view> forward, backward;
        for (std::size_t at = 0; at < text.size(); at = cursor.next(at)) forward.push_back(cursor.at(at));
        for (std::size_t at = text.size(); at > 0; at = cursor.previous(at)) backward.insert(backward.begin(), cursor.before(at));
        EXPECT_EQ(forward, expected) << text;
        EXPECT_EQ(backward, expected) << text;
        EXPECT_EQ(cursor.at(text.size()), "");
        EXPECT_EQ(cursor.before(0), "");
    }
}

}  // namespace
}  // namespace vorn
