/*
 * Builds small text screens and checks how ScreenPicker reads a selection menu out of them, which
 * key bytes it answers with, and which lines of a screen it keeps. The helpers join rows with line
 * feeds. The parse tests expect a title, options, a zero-based cursor and an escape word, or no
 * value when part of a menu is absent. The key tests turn a current and a wanted index into arrow
 * presses followed by Return, and stopTasksKeys applies that to one particular dialog.
 */
#include <gtest/gtest.h>

#include "VornCore/agents/ScreenPicker.h"
#include "VornCore/text/TextLines.h"

namespace vorn {
namespace {

using namespace ScreenPicker;

// Each U+2500 is one column on screen but three bytes in UTF-8, so the default of 40 gives a
// 120-byte string.
std::string rule(size_t n = 40) {
    std::string r;
    for (size_t i = 0; i < n; ++i) r += "\u2500";
    return r;
}

std::string screen(std::initializer_list<std::string> lines) {
    return TextLines::join(std::vector<std::string>(lines), "\n");
}

std::vector<std::string> labels(const Picker& p) {
    std::vector<std::string> out;
    for (const auto& o : p.options) out.push_back(o.label);
    return out;
}

TEST(ScreenPickerParse, SimplePicker) {
    auto p = parse(screen({"Pick one", "\u276F 1. Yes", "  2. No", "Enter to confirm \u00B7 Esc to cancel"}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "Pick one");
    EXPECT_EQ(p->options, (std::vector<Option>{{"Yes", std::nullopt}, {"No", std::nullopt}}));
    EXPECT_EQ(p->cursor, 0);
    EXPECT_EQ(p->escape, "cancel");
}

TEST(ScreenPickerParse, CheckBoxesCursorAndEscapeWords) {
    std::string nul(1, '\0');
    // The last option starts with two NUL bytes before its blanks and must still read as "Edit".
    // The rows also cover three different ticks, x, U+2714 and U+2713, all meaning true.
    auto p = parse(screen({"Tools", "    [x] Bash", "\u276F [\u2714] Read", "    [ ] Write", nul + nul + "  [\u2713] Edit",
                           "", "Space to select \u00B7 Esc to go back"}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->options, (std::vector<Option>{{"Bash", true}, {"Read", true}, {"Write", false}, {"Edit", true}}));
    // The cursor is an index into the options, not a screen row: the pointer is on the third row,
    // but Read is the second option, so it is 1.
    EXPECT_EQ(p->cursor, 1);
    EXPECT_EQ(p->escape, "go back");
    EXPECT_EQ(p->title, "Tools");

    auto q = parse(screen({"\u276F a", "  b", "Enter to confirm"}));
    ASSERT_TRUE(q);
    // A footer that doesn't mention Esc leaves escape unset, whereas an absent title is an empty
    // string.
    EXPECT_FALSE(q->escape);
    EXPECT_EQ(q->title, "");
}

TEST(ScreenPickerParse, ScreensWithoutAPicker) {
    struct Case {
        const char* name;
        std::string screen;
    };
    // Nearly every case breaks one condition of a picker: two options or more, a pointer, and a
    // footer in the exact letter case somewhere below them. The idle prompt has a pointer and an
    // Esc hint, yet holds no options.
    const Case cases[] = {
        {"idle prompt in its ruled box", screen({"Welcome", rule(), "\u276F ", rule(), "  Esc to interrupt"})},
        {"one option", screen({"Q", "\u276F 1. Only", "Enter to confirm"})},
        {"no footer", screen({"\u276F 1. Yes", "  2. No"})},
        {"footer on the first line", screen({"Enter to confirm", "\u276F 1. Yes", "  2. No"})},
        {"no pointer", screen({"  1. Yes", "  2. No", "Enter to confirm"})},
        {"case matters", screen({"\u276F 1. Yes", "  2. No", "enter to confirm"})},
        {"empty", ""},
    };
    for (const auto& c : cases) EXPECT_FALSE(parse(c.screen)) << c.name;
}

TEST(ScreenPickerParse, FooterHoldingThePointerIsPassedOver) {
    auto p = parse(screen({"\u276F 1. Yes", "  2. No", "Esc to cancel", "\u276F Enter to confirm"}));
    ASSERT_TRUE(p);
    // The lowest line looks like a footer but carries the pointer, so the search goes on upwards
    // to "Esc to cancel", which supplies the escape word.
    EXPECT_EQ(p->escape, "cancel");
    EXPECT_EQ(labels(*p), (std::vector<std::string>{"Yes", "No"}));
}

TEST(ScreenPickerParse, BlockEndsAtBlankOrShallowLines) {
    // The pointer sits at column 2; option lines must be indented at least 3.
    auto p = parse(screen({"Title", "  \u276F 1. A", "     2. B", "  not an option", "     3. C", "Enter to confirm"}));
    ASSERT_TRUE(p);
    // The line indented by 2 ends the block, so C is lost although its own indent of 5 would
    // qualify.
    EXPECT_EQ(labels(*p), (std::vector<std::string>{"A", "B"}));
    // A blank line right under the pointer ends the block there.
    auto q = parse(screen({"\u276F 1. A", "", "  2. B", "  3. C", "Enter to confirm"}));
    // Only A is left in the block, and one option doesn't make a picker.
    EXPECT_FALSE(q);
    // Options above the pointer count, and the cursor is the pointer's line.
    auto r = parse(screen({"Q?", "  1. A", "  2. B", "\u276F 3. C", "Enter to confirm"}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cursor, 2);
    EXPECT_EQ(r->title, "Q?");
}

TEST(ScreenPickerParse, TitleKeepsSixNearestLinesAndStopsAtARule) {
    // Seven non-blank lines stand above the options, so "one" is dropped. The blank line neither
    // counts towards the six nor stops the search.
    auto p = parse(screen({"one", "two", "three", "", "four", "five", "six", "seven", "\u276F a", "  b", "Enter to confirm"}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->title, "two \u00B7 three \u00B7 four \u00B7 five \u00B7 six \u00B7 seven");
    auto q = parse(screen({"hidden", rule(12), "Shown  ", "\u276F a", "  b", "Enter to confirm"}));
    ASSERT_TRUE(q);
    EXPECT_EQ(q->title, "Shown");
}

TEST(ScreenPickerKeys, MovesThenReturn) {
    // ESC [ B is the down arrow, ESC [ A the up arrow and 0x0D Return. From 0 to 2 takes two
    // downs; from 3 to 1 takes two ups.
    EXPECT_EQ(keys(0, 2), (Bytes{0x1B, 0x5B, 0x42, 0x1B, 0x5B, 0x42, 0x0D}));
    EXPECT_EQ(keys(3, 1), (Bytes{0x1B, 0x5B, 0x41, 0x1B, 0x5B, 0x41, 0x0D}));
    EXPECT_EQ(keys(3, 3), (Bytes{0x0D}));
}

TEST(ScreenPickerKeys, StopTasks) {
    std::string exitPicker = screen({"Background work is running", "\u276F 1. Keep running in the background",
                                     "  2. Exit and stop tasks", "Enter to confirm \u00B7 Esc to cancel"});
    EXPECT_EQ(stopTasksKeys(exitPicker), (Bytes{0x1B, 0x5B, 0x42, 0x0D}));
    // Both the heading and the stop option must be there. This screen lacks the heading and the
    // next one lacks the option, so no keys are given for either.
    EXPECT_FALSE(stopTasksKeys(screen({"Something else", "\u276F 1. Keep", "  2. Exit and stop tasks",
                                       "Enter to confirm"})));
    EXPECT_FALSE(stopTasksKeys(screen({"Background work is running", "\u276F 1. Keep", "  2. Leave",
                                       "Enter to confirm"})));
    EXPECT_FALSE(stopTasksKeys("plain text"));
}

TEST(ScreenPickerTail, DropsTheEmptyInputBoxAndWhatIsBelow) {
    std::string s = screen({"  first  ", "", "second\t", rule(), "\u276F ", rule(), "  ? for shortcuts"});
    // Trailing white space goes and leading indent stays. The blank row between the two lines is
    // dropped as well.
    EXPECT_EQ(tail(s, 10), (std::vector<std::string>{"  first", "second"}));
    EXPECT_EQ(tail(s, 1), (std::vector<std::string>{"second"}));
    std::string typed = screen({"out", rule(), "\u276F hello", rule(), "status"});
    // Text typed after the pointer means the box isn't empty, so all five rows stay, including the
    // status row below it.
    EXPECT_EQ(tail(typed, 10).size(), 5u);
    EXPECT_TRUE(tail("\n \n", 10).empty());
}

TEST(ScreenPickerTail, QuestionStillUpOnlyInTheLastTenLines) {
    EXPECT_TRUE(askPickerStillUp(screen({"Which one?", "\u276F 1. A", "Enter to select"})));
    EXPECT_TRUE(askPickerStillUp(screen({"Type here to add notes"})));
    // Three picker rows plus ten rows of output make 13, which pushes the whole picker just above
    // the last ten.
    std::vector<std::string> lines{"Pick", "\u276F 1. A", "Esc to cancel"};
    for (int i = 0; i < 10; ++i) lines.push_back("output " + std::to_string(i));
    EXPECT_FALSE(askPickerStillUp(TextLines::join(lines, "\n")));
}

}  // namespace
}  // namespace vorn
