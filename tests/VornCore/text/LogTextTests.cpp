// A message as one log line: what could end the line or steer a terminal is escaped, nothing else.
#include <gtest/gtest.h>

#include "VornCore/text/LogText.h"

namespace vorn {
namespace {

TEST(LogText, EscapesWhatCouldBreakOrSteerTheLine) {
    struct Case {
        std::string message;
        std::string line;
    };
    const Case cases[] = {
        {"plain words, \u00e9t\u00e9 \u2014 \U0001F600", "plain words, \u00e9t\u00e9 \u2014 \U0001F600"},
        {"a\tb", "a\tb"},
        {"two\nlines", "two\\nlines"},
        {"cr\r\nlf", "cr\\r\\nlf"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"next\u0085line", "next\\u0085line"},
        {"sep\u2028par\u2029", "sep\\u2028par\\u2029"},
        {"\u2027\u202a kept", "\u2027\u202a kept"},
        {"bad \xff\xc2 bytes", "bad \xff\xc2 bytes"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogText::oneLine(c.message), c.line) << c.line;
}

}  // namespace
}  // namespace vorn
