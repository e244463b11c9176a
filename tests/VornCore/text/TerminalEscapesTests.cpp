#include <gtest/gtest.h>

#include "VornCore/text/TerminalEscapes.h"

namespace vorn {
namespace {

TEST(TerminalEscapes, SequencesGoAndTheTextStays) {
    struct Case {
        std::string text;
        std::string stripped;
    } cases[] = {
        {"plain text", "plain text"},
        {"\x1b[2mdim\x1b[0m and \x1b[1;31mred\x1b[m", "dim and red"},
        {"\x1b[38;5;208morange\x1b[39m", "orange"},
        {"a\x1b[?25lb\x1b[?25hc", "abc"},
        {"\x1b]8;;file:///tmp/x\x07link\x1b]8;;\x07", "link"},
        {"\x1b]0;title\x1b\\after", "after"},
        {"\x1b(Bcharset\x1b=keypad", "charsetkeypad"},
        {"\x1bPsixel data\x1b\\done", "done"},
        // Cut short at the end: the unfinished escape goes, what came before stays.
        {"kept\x1b[31", "kept"},
        {"kept\x1b]8;;no end", "kept"},
        {"kept\x1b", "kept"},
        // A control sequence broken by a line feed keeps the line feed.
        {"a\x1b[3\nb", "a\nb"},
        {"caf\xc3\xa9 \x1b[1m\xe2\x9c\x93\x1b[0m", "caf\xc3\xa9 \xe2\x9c\x93"},
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalEscapes::stripped(c.text), c.stripped) << c.text;
}

}  // namespace
}  // namespace vorn
