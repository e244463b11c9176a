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
        {"a colour without its arguments takes no attribute with it", {"\x1b[38;2ma"}, "a", {false}, "default"},
        {"a colour of unknown kind takes its kind only", {"\x1b[38;7;2ma"}, "a", {true}, "default"},
        {"a colour cut short", {"\x1b[38;5m\x1b[2ma"}, "a", {true}, "default"},
        {"a colour in sub-parameters", {"\x1b[38:2::1:2:3;2ma"}, "a", {true}, "default"},
        {"underline colours are not read as attributes", {"\x1b[58;2;2;2;2ma"}, "a", {false}, "default"},
        {"controls inside a sequence act at once", {"ab\x1b[2\bCc"}, "ab c", {false, false, false, false}},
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
    // libvterm 0.1.4 crashes on these sub-parameters; DEL after an escape leaves libvterm waiting
    // for the rest of it, so the '[' after it starts a sequence the filter must read as one.
    // Nor may an escape with intermediates be left open in libvterm behind bytes it skips.
    for (const char* crash : {"\x1b[34;:;0;:38;:;0;:;0;;2;0;;2mq", "\x1b\x7f\xff\xff[38;:;1;:39;:;0;:;0;;2;0;;23;mq",
                              "\x1b[2:;1Hq", "\x1b \x1b\xff[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19mq",
                              "\x1b \xff[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19mq",
                              "\x1b\x1b\xa7[37;:;37;;2;;0;2;;;;0;2;2;2;22;mq"}) {
        TerminalEmulator fed(4, 20);
        fed.feed(crash);
        EXPECT_NE((fed.rowText(0) + fed.rowText(1) + fed.rowText(2)).find('q'), std::string::npos) << fed.rowText(0);
    }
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

// DECRC brings back the character sets DECSC saved, as in xterm (vttest's save/restore page).
TEST(TerminalEmulator, RestoringTheCursorRestoresTheCharacterSets) {
    struct Case {
        const char* name;
        const char* bytes;
        const char* top;
        const char* second;
    };
    const Case cases[] = {
        {"line drawing in G0", "\x1b(0q\x1b" "7\x1b[2;1H\x1b(BA\x1b" "8q", "\u2500\u2500", "A"},
        {"G1 shifted in", "\x1b)0\x0eq\x1b" "7\x0f\x1b[2;1Hq\x1b" "8q", "\u2500\u2500", "q"},
        {"ASCII saved", "\x1b" "7\x1b(0\x1b[2;1Hq\x1b" "8q", "q", "\u2500"},
        {"a full reset forgets what was saved", "\x1b(0\x1b" "7\x1b\x63\x1b" "8q", "q", ""},
        {"a designation split between feeds", "\x1b(\x30q\x1b" "7\x1b(B\x1b" "8q", "\u2500\u2500", ""},
    };
    for (const auto& c : cases) {
        TerminalEmulator term(3, 10);
        const std::string bytes = c.bytes;
        for (char b : bytes) term.feed(std::string(1, b));  // a byte at a time
        EXPECT_EQ(term.rowText(0), c.top) << c.name;
        EXPECT_EQ(term.rowText(1), c.second) << c.name;
    }
}

// Lines that scroll off the top of the main screen stay readable above it, looks and all, up to the
// limit; row r of the screen is line scrolledOff() + r of everything shown.
TEST(TerminalEmulator, ScrollbackKeepsWhatScrolledOff) {
    TerminalEmulator term(3, 10);
    for (int i = 1; i <= 6; ++i) term.feed("\x1b[31mred" + std::to_string(i) + "\x1b[0m \x1b[2mdim\x1b[0m\r\n");
    EXPECT_EQ(term.historySize(), 4);
    EXPECT_EQ(term.scrolledOff(), 4);
    EXPECT_EQ(term.rowText(-4), "red1 dim");
    EXPECT_EQ(term.rowText(-1), "red4 dim");
    EXPECT_EQ(term.rowText(0), "red5 dim");
    EXPECT_EQ(term.rowText(-5), "") << "older than anything kept";
    EXPECT_EQ(term.cell(-4, 0).foreground, "idx:1");
    EXPECT_TRUE(term.cell(-4, 5).dim);
    EXPECT_EQ(term.glyph(-4, 9).text, "") << "the blank end of a kept line reads as empty cells";
    term.setHistoryLimit(2);
    EXPECT_EQ(term.historySize(), 2);
    EXPECT_EQ(term.rowText(-2), "red3 dim");
    term.feed("x\r\n");
    EXPECT_EQ(term.rowText(-2), "red4 dim") << "the oldest goes first";
    EXPECT_EQ(term.scrolledOff(), 5);
    // A scroll region that starts below the top moves nothing into the scrollback; nor does the
    // alternate screen.
    term.feed("\x1b[2;3r\x1b[3;1Hq\r\nr\r\ns\x1b[r");
    EXPECT_EQ(term.scrolledOff(), 5);
    term.feed("\x1b[?1049h\r\n\r\n\r\n\r\n\x1b[?1049l");
    EXPECT_EQ(term.scrolledOff(), 5);
    // `clear` erases the scrollback too (ED 3), after the lines its own output scrolled off.
    term.feed("\x1b]8;;https://example.com\x07old\x1b]8;;\x07\r\n\r\n\r\n\x1b[H\x1b[2J\x1b[3J");
    EXPECT_EQ(term.historySize(), 0);
    EXPECT_EQ(term.rowText(0), "");
    EXPECT_FALSE(term.linkAt(-1, 1));
    term.feed("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(term.rowText(-1), "1") << "and keeps what scrolls off later";
}

// Full-screen programs draw on the alternate screen; when they leave it the main screen is back as
// it was, with the cursor where 1049 saved it.
TEST(TerminalEmulator, AlternateScreenGivesTheMainScreenBack) {
    struct Case {
        const char* mode;
        bool restoresCursor;
    };
    for (const Case& c : {Case{"1049", true}, Case{"1047", false}, Case{"47", false}}) {
        TerminalEmulator term(4, 20);
        term.feed("one\r\ntwo\r\n$ ");
        term.feed(std::string("\x1b[?") + c.mode + "h");
        EXPECT_TRUE(term.alternateScreen()) << c.mode;
        term.feed("\x1b[H\x1b[2Jpage 1\r\npage 2\x1b[4;1H(END)");
        EXPECT_EQ(term.rowText(0), "page 1") << c.mode;
        term.feed(std::string("\x1b[?") + c.mode + "l");
        EXPECT_FALSE(term.alternateScreen()) << c.mode;
        EXPECT_EQ(term.rowText(0), "one") << c.mode;
        EXPECT_EQ(term.rowText(1), "two") << c.mode;
        EXPECT_EQ(term.rowText(2), "$") << c.mode;
        EXPECT_EQ(term.rowText(3), "") << c.mode;
        if (c.restoresCursor) {
            EXPECT_EQ(term.cursor().row, 2) << c.mode;
            EXPECT_EQ(term.cursor().column, 2) << c.mode;
        }
    }
}

// The reverse screen (DECSCNM) is the terminal's, not the cells': the cells keep their own reverse
// attribute, the glyphs drawn are turned over (a reversed cell back again), on both screens, until
// the program or a reset turns it off. Blink is a glyph's own attribute.
TEST(TerminalEmulator, ReverseScreenTurnsTheGlyphsNotTheCells) {
    TerminalEmulator term(3, 10);
    term.feed("a\x1b[7mb\x1b[0;5mc\x1b[0m");
    EXPECT_FALSE(term.reverseVideo());
    EXPECT_FALSE(term.glyph(0, 0).reverse);
    EXPECT_TRUE(term.glyph(0, 1).reverse);
    EXPECT_TRUE(term.glyph(0, 2).blink);
    EXPECT_TRUE(term.cell(0, 2).blink);
    EXPECT_FALSE(term.glyph(0, 0).blink);

    term.feed("\x1b[?5h");
    EXPECT_TRUE(term.reverseVideo());
    EXPECT_TRUE(term.glyph(0, 0).reverse);
    EXPECT_FALSE(term.glyph(0, 1).reverse);
    EXPECT_TRUE(term.glyph(2, 9).reverse) << "cells nothing was written to as well";
    EXPECT_FALSE(term.cell(0, 0).reverse) << "the cell keeps its own attribute";
    EXPECT_TRUE(term.cell(0, 1).reverse);
    term.feed("\x1b[?1049h");
    EXPECT_TRUE(term.glyph(0, 0).reverse) << "the alternate screen is reversed too";
    term.feed("\x1b[?1049l\x1b[?5l");
    EXPECT_FALSE(term.reverseVideo());
    EXPECT_FALSE(term.glyph(0, 0).reverse);

    term.feed("\x1b[?5h\x1b" "c");
    EXPECT_FALSE(term.reverseVideo()) << "a full reset ends it";
}

// Fewer rows send the top lines to the scrollback (blank rows under the cursor go first, and the
// cursor stays on its line); more rows bring them back.
TEST(TerminalEmulator, ResizeTradesLinesWithTheScrollback) {
    TerminalEmulator term(5, 10);
    term.feed("a\r\nb\r\nc\r\nd\r\ne");
    term.resize(3, 10);
    EXPECT_EQ(term.historySize(), 2);
    EXPECT_EQ(term.rowText(-1), "b");
    EXPECT_EQ(term.rowText(0), "c");
    EXPECT_EQ(term.cursor().row, 2);
    term.resize(5, 10);
    EXPECT_EQ(term.historySize(), 0);
    EXPECT_EQ(term.rowText(0), "a");
    EXPECT_EQ(term.rowText(4), "e");
    term.feed("!");
    EXPECT_EQ(term.rowText(4), "e!") << "the cursor came back down with its line";

    // A new size ends the scroll region (a region past the new last row crashed libvterm).
    TerminalEmulator region(25, 10);
    region.feed("\x1b[3;20r\x1b[2;1Hx");
    region.resize(1, 10);
    region.feed("\n\n\nx");
    region.resize(6, 10);
    region.feed("\x1b[2;5rtop\x1b[6;1Hy\r\n");
    region.resize(7, 10);
    const int kept = region.historySize();
    region.feed("\x1b[7;1Hz\r\n");
    EXPECT_EQ(region.historySize(), kept + 1) << "a line feed on the last row scrolls the whole screen again";
    EXPECT_EQ(region.cursor().row, 6);

    TerminalEmulator few(5, 10);
    few.feed("a\r\nb");
    few.resize(3, 10);
    EXPECT_EQ(few.historySize(), 0) << "the blank rows under the cursor went instead";
    EXPECT_EQ(few.rowText(0), "a");
}

// OSC 8 links stay with their lines as those scroll into the scrollback, until it lets them go.
TEST(TerminalEmulator, LinksFollowTheirLinesIntoTheScrollback) {
    TerminalEmulator term(2, 20);
    term.feed("\x1b]8;;https://example.com\x07site\x1b]8;;\x07\r\nnext\r\nthird");
    EXPECT_EQ(term.linkAt(-1, 1), "https://example.com");
    EXPECT_FALSE(term.linkAt(0, 1));
    term.setHistoryLimit(1);
    term.feed("\r\nfourth");
    EXPECT_FALSE(term.linkAt(-1, 1)) << "its line left the scrollback";
    EXPECT_FALSE(term.linkAt(-2, 1));
}

// The wheel is reported only in the mouse mode the program asked for, in its encoding.
TEST(TerminalEmulator, WheelIsReportedAsTheProgramAsked) {
    struct Case {
        const char* modes;
        bool up;
        std::string reply;
    };
    const Case cases[] = {
        {"", true, ""},
        {"\x1b[?1000h", true, "\x1b[M`#\""},
        {"\x1b[?1000h", false, "\x1b[Ma#\""},
        {"\x1b[?1002h\x1b[?1006h", true, "\x1b[<64;3;2M"},
        {"\x1b[?1000h\x1b[?1006h\x1b[?1000l", true, ""},
    };
    for (const auto& c : cases) {
        TerminalEmulator term(5, 10);
        term.feed(c.modes);
        term.wheel(c.up, 1, 2, {});
        EXPECT_EQ(term.takeReplies(), c.reply) << c.modes;
    }
}

// Presses, releases and moves as a program that asked for mouse reports reads them: each mode
// reports only what it asked for (1000 clicks, 1002 drags, 1003 every move), in the SGR form (1006:
// the button, column and row in decimal, M on press and m on release) or the legacy one (three bytes
// of 32 + value: releases read as button 3), with Shift, Alt and Control added as 4, 8 and 16.
TEST(TerminalEmulator, MouseButtonsAndMovesAreReportedAsTheProgramAsked) {
    struct Step {
        enum Kind { press, release, move } kind;
        int button = 1;  // presses and releases
        int row = 0, column = 0;
        TerminalEmulator::Modifiers modifiers{};
    };
    struct Case {
        const char* name;
        const char* modes;
        std::vector<Step> steps;
        std::string replies;
    };
    using S = Step;
    const TerminalEmulator::Modifiers shiftCtrl{true, false, true};
    const Case cases[] = {
        {"no mode: nothing", "", {{S::press, 1, 2, 3}, {S::move, 1, 2, 5}, {S::release, 1, 2, 5}}, ""},
        {"1000 SGR: left click", "\x1b[?1000h\x1b[?1006h", {{S::press, 1, 2, 3}, {S::release, 1, 2, 3}},
         "\x1b[<0;4;3M\x1b[<0;4;3m"},
        {"1000 SGR: a drag is not reported, the release where it ended is", "\x1b[?1000h\x1b[?1006h",
         {{S::press, 1, 0, 0}, {S::move, 1, 1, 1}, {S::release, 1, 1, 1}}, "\x1b[<0;1;1M\x1b[<0;2;2m"},
        {"1000 SGR: right and middle", "\x1b[?1000h\x1b[?1006h", {{S::press, 3, 0, 0}, {S::release, 3, 0, 0}, {S::press, 2, 4, 9}},
         "\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<1;10;5M"},
        {"1000 SGR: modifiers", "\x1b[?1000h\x1b[?1006h", {{S::press, 1, 0, 0, shiftCtrl}}, "\x1b[<20;1;1M"},
        {"1002 SGR: a drag is reported with its button", "\x1b[?1002h\x1b[?1006h",
         {{S::move, 1, 3, 3}, {S::press, 1, 0, 0}, {S::move, 1, 0, 2}, {S::release, 1, 0, 2}},
         "\x1b[<0;1;1M\x1b[<32;3;1M\x1b[<0;3;1m"},
        {"1003 SGR: every move, with no button as 35", "\x1b[?1003h\x1b[?1006h", {{S::move, 1, 1, 2}, {S::move, 1, 1, 2}},
         "\x1b[<35;3;2M"},
        {"1000 legacy: press and release", "\x1b[?1000h", {{S::press, 1, 1, 2}, {S::release, 1, 1, 2}},
         "\x1b[M #\"\x1b[M##\""},
        {"1002 legacy: drag", "\x1b[?1002h", {{S::press, 1, 0, 0}, {S::move, 1, 0, 1}}, "\x1b[M !!\x1b[M@\"!"},
        {"outside the screen: the nearest cell", "\x1b[?1000h\x1b[?1006h", {{S::press, 1, 40, -3}}, "\x1b[<0;1;5M"},
        {"reports turned off again", "\x1b[?1000h\x1b[?1006h\x1b[?1000l", {{S::press, 1, 0, 0}, {S::release, 1, 0, 0}}, ""},
        {"buttons past 3 are not mouse buttons", "\x1b[?1000h\x1b[?1006h", {{S::press, 4, 0, 0}, {S::press, 0, 0, 0}}, ""},
    };
    for (const auto& c : cases) {
        TerminalEmulator term(5, 10);
        term.feed(c.modes);
        for (const auto& step : c.steps) {
            if (step.kind == S::move) term.mouseMove(step.row, step.column, step.modifiers);
            else term.mouseButton(step.button, step.kind == S::press, step.row, step.column, step.modifiers);
        }
        EXPECT_EQ(term.takeReplies(), c.replies) << c.name;
    }
}

}  // namespace
}  // namespace vorn
