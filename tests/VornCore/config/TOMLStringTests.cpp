/*
 * Checks that quoting a string for TOML gives one line that the parser reads back unchanged, even
 * with a comment behind it, and that text it can't represent is refused.
 */
#include <gtest/gtest.h>

#include "VornCore/config/TOML.h"
#include "VornCore/config/TOMLString.h"

namespace vorn {
namespace {

TEST(TOMLString, EscapesAndReadsBackUnchanged) {
    const char* values[] = {"", "plain", "a\"b", "C:\\dir\\", "line\nbreak", "tab\there", "# not a comment",
                            "MESSAGES\u00b7G", "\\n literally", "ends with \\"};
    for (const char* v : values) {
        auto q = TOMLString::quoted(v);
        ASSERT_TRUE(q) << v;
        EXPECT_EQ(q->find('\n'), std::string::npos);
        auto root = TOML::parse("k = " + *q + "  # trailing");
        ASSERT_TRUE(root) << *q;
        EXPECT_EQ(root->at("k").str(), v) << *q;
    }
    EXPECT_EQ(TOMLString::quoted("a\"b\\c\nd\te").value(), "\"a\\\"b\\\\c\\nd\\te\"");
}

TEST(TOMLString, RefusesControlCharactersAndBadUTF8) {
    // The explicit length keeps the NUL and the "x" after it; without it the string would end at
    // "nul" and be accepted.
    for (std::string v : {std::string("a\rb"), std::string("nul\0x", 5), std::string("\x1b[0m"), std::string("del\x7f"),
                          std::string("\xff"), std::string("\xc3")}) {
        EXPECT_FALSE(TOMLString::quoted(v).has_value()) << v;
    }
}

}  // namespace
}  // namespace vorn
