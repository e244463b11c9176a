// The terminal screen: text and styles survive bytes split anywhere, faint text is tracked although
// libvterm forgets SGR 2, colour arguments are never read as attributes, and the terminal answers
// the program's questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/terminal/TerminalEmulator.h"

namespace vorn {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> feeds;
    std::string row0;            // the first row's text
    std::vector<bool> dim;       // per column from 0
    std::string fgOfFirst = "";  // "" when not checked
};

TEST(TerminalEmulator, TextAndDimAcrossFeeds) {
    const std::vector<Case> cases{
        {"utf8 split inside a character", {"\xe2\x9d", "\xaf x"}, "\xe2\x9d\xaf x", {false, false, false}},
        {"sgr 2 split across feeds", {"a\x1b[", "2mbc\x1b[0md"}, "abcd", {false, true, true, false}},
        {"sgr split inside its parameters", {"\x1b[2", "2m", "x"}, "x", {false}},
        {"22 ends dim", {"\x1b[2mab\x1b[22mc"}, "abc", {true, true, false}},
        {"0 ends dim", {"\x1b[2ma\x1b[0mb"}, "ab", {true, false}},
        {"empty sgr ends dim", {"\x1b[2ma\x1b[mb"}, "ab", {true, false}},
        {"bold with dim keeps dim", {"\x1b[1;2ma"}, "a", {true}},
        {"truecolour 2;2;2 is a colour", {"\x1b[38;2;2;2;2mab"}, "ab", {false, false}, "#020202"},
        {"indexed background 5;2 is a colour", {"\x1b[48;5;2mab"}, "ab", {false, false}, "default"},
        {"indexed foreground", {"\x1b[38;5;2ma"}, "a", {false}, "idx:2"},
        {"the program's own fonts do not dim", {"\x1b[11ma\x1b[2m\x1b[10mb"}, "ab", {false, true}},
        {"private sequences pass unread", {"\x1b[>4;2ma"}, "a", {false}},
        {"trailing blanks trimmed", {"hi   \x1b[5C  "}, "hi", {false, false}},
    };
    for (const auto& c : cases) {
        TerminalEmulator term(4, 20);
        for (const auto& f : c.feeds) term.feed(f);
        EXPECT_EQ(term.rowText(0), c.row0) << c.name;
        for (size_t col = 0; col < c.dim.size(); ++col)
            EXPECT_EQ(term.cell(0, int(col)).dim, c.dim[col]) << c.name << " column " << col;
        if (!c.fgOfFirst.empty()) {
            EXPECT_EQ(term.cell(0, 0).foreground, c.fgOfFirst) << c.name;
        }
    }
}

TEST(TerminalEmulator, CellsScreenSizeAndRowsOutside) {
    TerminalEmulator term(3, 10);
    term.feed("\x1b[2mdim\x1b[0m\r\nnext");
    EXPECT_EQ(term.cell(0, 0), (TerminalEmulator::Cell{"d", true, "default"}));
    EXPECT_EQ(term.cell(0, 5).character, "");
    EXPECT_EQ(term.rowText(1), "next");
    EXPECT_EQ(term.rowText(3), "");
    EXPECT_EQ(term.cell(9, 9).character, "");
    // Dim cells keep their look when the screen scrolls.
    term.feed("\r\n\r\n");
    EXPECT_EQ(term.rowText(0), "next");
    term.feed("\x1b[H\x1b[2J\x1b[2mq");
    EXPECT_TRUE(term.cell(0, 0).dim);
    term.resize(5, 30);
    EXPECT_EQ(term.rows(), 5);
    EXPECT_EQ(term.columns(), 30);
}

TEST(TerminalEmulator, AOneColumnScreenTakesAWideCharacter) {
    TerminalEmulator term(1, 1);
    EXPECT_EQ(term.columns(), TerminalEmulator::kMinColumns);
    term.feed(std::string("\x16\xa4\xb2\x92P+\x1b[\xcd\xdf\xcf\x1d\xe4\xa4\x92\x92\x9d\xaf \x1b[\xff\xff" "C"));
    term.feed("\xe4\xa4\x92");
    EXPECT_EQ(term.rows(), 1);
}

// Inputs that make libvterm 0.1.4 loop for ever or write past its argument array.
TEST(TerminalEmulator, SequencesTheLibraryCannotTakeAreKeptFromIt) {
    TerminalEmulator term(4, 20);
    term.feed("\x1b[b");  // repeat with nothing printed yet
    term.feed("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18H");
    term.feed("\x1b[37;:;37;2;;2;2;;2;;2;22;1;22mab");
    term.feed("x\x1b[3b");
    EXPECT_EQ(term.rowText(0).substr(0, 2), "ab");
    EXPECT_FALSE(term.cell(0, 0).dim) << "the last 22 of the split list ended dim";
    EXPECT_NE(term.rowText(0).find("xxxx"), std::string::npos) << term.rowText(0);
    term.feed("\x1b[" + std::string(300, '1') + "mz");  // too long: dropped whole, not printed
    EXPECT_EQ(term.rowText(0).find('1'), std::string::npos);
    // An escape with an intermediate ended by "[" starts no control sequence the filter cannot see.
    TerminalEmulator other(2, 80);
    other.feed("\x1b'[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20mz");
    EXPECT_EQ(other.rowText(0), "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20mz");
}

// REP repeats the last character printed as text; bytes an escape or a control string took in are
// not printed, and a repeat never runs past the end of the row.
TEST(TerminalEmulator, RepeatRepeatsOnlyWhatWasPrinted) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string row;
    };
    const Case cases[] = {
        {"character set escape swallows the byte", "\x1b%x\x1b[3b", ""},
        {"after a complete character set escape", "\x1b%Gx\x1b[3b", "xxxx"},
        {"window title is no text", "\x1b]0;title\x07\x1b[2b", ""},
        {"title ended by ST", "\x1b]2;t\x1b\\a\x1b[2b", "aaa"},
        {"zero-width character", "\xe2\x80\x8b\x1b[2b", "\xe2\x80\x8b\xe2\x80\x8b\xe2\x80\x8b"},
        {"multi-byte character", "\xc3\xa9\x1b[2b", "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"zero count means one", "q\x1b[0b", "qq"},
        {"stops at the row's end", "\x1b[1;7Hz\x1b[999999b", "      zzzz"},
        {"reset forgets the character", "a\x1b" "c\x1b[4b", ""},
        {"cancelled control string", "\x1bPq\x18r\x1b[1b", "rr"},
        // A sequence cut off by the next escape leaves nothing open for the repeated text to join.
        {"after a cut-off sequence", "::\x1b[7;2::::;22;2::::::3:\x1b[7b", ":::::::::"},
        {"after a cancelled sequence", "ab\x1b[1;2\x18\x1b[2b", "abbb"},
    };
    for (const auto& c : cases) {
        TerminalEmulator term(3, 10);
        term.feed(c.bytes);
        EXPECT_EQ(term.rowText(0), c.row) << c.name;
    }
}

TEST(TerminalEmulator, AnswersDeviceAttributesAndStatusReports) {
    TerminalEmulator term(24, 80);
    term.feed("\x1b[c");
    std::string da = term.takeReplies();
    EXPECT_EQ(da.rfind("\x1b[?", 0), 0u) << da;
    EXPECT_EQ(da.back(), 'c');
    term.feed("ab\x1b[6n");
    EXPECT_EQ(term.takeReplies(), "\x1b[1;3R");
    term.feed("\x1b[5n");
    EXPECT_EQ(term.takeReplies(), "\x1b[0n");
    EXPECT_EQ(term.takeReplies(), "");
}

}  // namespace
}  // namespace vorn
