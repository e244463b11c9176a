#include <gtest/gtest.h>

#include <string>

#include "quon-zire/holder/TerminalQueries.h"

namespace quon {
namespace {

std::string stripped(const std::string& text) {
    auto out = without_terminal_queries({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return {out.begin(), out.end()};
}

TEST(TerminalQueries, QueriesLeaveTheReplayAndEverythingElseStays) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        // Queries, each between text that stays.
        {"a\x1b[6nb", "ab"},                       // cursor position
        {"a\x1b[?6nb", "ab"},                      // cursor position, private form
        {"a\x1b[5nb", "ab"},                       // device status
        {"a\x1b[cb\x1b[0c", "ab"},                 // primary device attributes
        {"a\x1b[>cb\x1b[>0c\x1b[=c", "ab"},        // secondary and tertiary attributes
        {"a\x1b]10;?\x07" "b\x1b]11;?\x1b\\", "ab"},  // foreground and background colour, both endings
        {"a\x1b]4;1;?\x07" "b", "ab"},             // a palette colour
        {"a\x1b[14tb\x1b[18t", "ab"},              // window size in pixels and in cells
        {"a\x1b[?2004$pb", "ab"},                  // a mode's setting
        {"a\x1b[>qb", "ab"},                       // the terminal's version
        {"a\x1b[?ub", "ab"},                       // the keyboard protocol
        {"a\x1bP$qm\x1b\\b", "ab"},                // a setting (DECRQSS)
        {"a\x1bP+q544e\x1b\\b", "ab"},             // a capability (XTGETTCAP)
        // Look-alikes that are not queries.
        {"\x1b[2J\x1b[1;1H\x1b[31mred\x1b[0m", "\x1b[2J\x1b[1;1H\x1b[31mred\x1b[0m"},
        {"\x1b[5;10r\x1b[?1049h\x1b[?25l", "\x1b[5;10r\x1b[?1049h\x1b[?25l"},
        {"\x1b]0;title\x07\x1b]10;#ffffff\x07", "\x1b]0;title\x07\x1b]10;#ffffff\x07"},
        {"\x1b[8;24;80t\x1b[22;0t", "\x1b[8;24;80t\x1b[22;0t"},  // resize and title stack: no answer
        {"\x1b" "7\x1b" "8\x1b(B", "\x1b" "7\x1b" "8\x1b(B"},
        // Cut off at either end: kept as they are.
        {"6n tail\x1b[", "6n tail\x1b["},
        {"x\x1b[6", "x\x1b[6"},
        {"x\x1b]11;?", "x\x1b]11;?"},
        {"x\x1b", "x\x1b"},
        {"\x1b]11;?\x1b[31m", "\x1b]11;?\x1b[31m"},  // an OSC cut short by another sequence
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(stripped(c.in), c.out) << testing::PrintToString(c.in);
}

}  // namespace
}  // namespace quon
