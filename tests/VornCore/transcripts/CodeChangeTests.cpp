/*
 * Checks how the input of an editing tool becomes a list of added, deleted and context lines with
 * their counts. The tests go from splitting text into lines, through the diff, to the tool inputs
 * that CodeChange::from accepts. Most compare the result as a string of one sign per line, which
 * shows order and gaps at a glance.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/CodeChange.h"

namespace vorn {
namespace {

using CodeChange::Line;
using Op = CodeChange::Line::Op;

// Writes the lines from..to, both included, each ended by a line feed. The default of -1 for
// changed matches no line as long as the range starts above it.
std::string numbered(int from, int to, int changed = -1, const char* replacement = "X") {
    std::string s;
    for (int i = from; i <= to; ++i) s += (i == changed ? std::string(replacement) : "l" + std::to_string(i)) + "\n";
    return s;
}

// Gives + for added, - for deleted, a blank for context and ~ for whatever is left, which is the
// gap.
std::string ops(const std::vector<Line>& lines) {
    std::string s;
    for (const auto& l : lines) s += l.op == Op::add ? '+' : l.op == Op::del ? '-' : l.op == Op::ctx ? ' ' : '~';
    return s;
}

// A final line feed ends the last line and does not open an empty one, so "a\n" is one line and
// "a\n\n" two. Carriage returns stay part of their line.
TEST(CodeChange, LinesSplitAtLineFeedsOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(CodeChange::lines(""), V{});
    EXPECT_EQ(CodeChange::lines("a\n"), V{"a"});
    EXPECT_EQ(CodeChange::lines("a\n\n"), (V{"a", ""}));
    EXPECT_EQ(CodeChange::lines("\n"), V{""});
    EXPECT_EQ(CodeChange::lines("a\r\nb\r\n"), (V{"a\r", "b\r"}));
    EXPECT_EQ(CodeChange::lines("a\r\nb"), (V{"a\r", "b"}));
}

TEST(CodeChange, EditDiffsWithContextAndGaps) {
    auto edit = [](const std::string& o, const std::string& n) {
        return CodeChange::from("Edit", Json{{"file_path", "src/a.c"}, {"old_string", o}, {"new_string", n}});
    };
    // An edit that changes nothing is still a change, with no lines, rather than no value.
    auto same = edit("a\nb\n", "a\nb\n");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->plus, 0);
    EXPECT_TRUE(same->lines.empty());

    auto abc = edit("a\nb\nc", "a\nB\nc");
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->plus, 1);
    EXPECT_EQ(abc->minus, 1);
    EXPECT_EQ(abc->lines, (std::vector<Line>{{Op::ctx, "a"}, {Op::del, "b"}, {Op::add, "B"}, {Op::ctx, "c"}}));
    EXPECT_FALSE(abc->wholeFile);

    // Of 21 lines only the 11th differs, and three lines of context are kept on each side. No gap
    // is marked at the outer ends.
    EXPECT_EQ(ops(edit(numbered(1, 21), numbered(1, 21, 11))->lines), "   -+   ");
    // Two changes seven lines apart leave a gap for the middle line; six apart show one run.
    std::string o = numbered(1, 9), twoApart7 = o;
    auto seven = edit(numbered(1, 9), "X\nl2\nl3\nl4\nl5\nl6\nl7\nl8\nY\n");
    EXPECT_EQ(ops(seven->lines), "-+   ~   -+");
    // The six lines between the changes are used up exactly by three of context after the first
    // and three before the second.
    auto six = edit(numbered(1, 8), "X\nl2\nl3\nl4\nl5\nl6\nl7\nY\n");
    EXPECT_EQ(ops(six->lines), "-+      -+");
}

TEST(CodeChange, DiffFallsBackPastTheTableLimit) {
    std::vector<std::string> a601(601, "a"), b600(600, "b"), a600(600, "x");
    // The two sides share no line, so 601 deletions come before 600 additions and index 601 is the
    // first addition.
    auto big = CodeChange::diff(a601, b600);
    ASSERT_EQ(big.size(), 1201u);
    EXPECT_EQ(big.front().op, Op::del);
    EXPECT_EQ(big[601].op, Op::add);
    // With 600 lines on each side the single common line must still be found.
    a600[300] = "b";
    auto diffed = CodeChange::diff(a600, b600);
    EXPECT_EQ(std::count_if(diffed.begin(), diffed.end(), [](const Line& l) { return l.op == Op::ctx; }), 1);
    EXPECT_EQ(ops(CodeChange::diff({}, {"x", "y"})), "++");
    EXPECT_EQ(ops(CodeChange::diff({"x", "y"}, {})), "--");
    // Lines compare under canonical equivalence.
    EXPECT_EQ(ops(CodeChange::diff({"caf\u00e9"}, {"cafe\u0301"})), " ");
}

TEST(CodeChange, MultiEditAndWrite) {
    Json multi = Json::parse(R"({"file_path":"a","edits":[
        {"old_string":"a","new_string":"b"},{"old_string":"only"},{"old_string":"c","new_string":"d"}]})");
    auto m = CodeChange::from("MultiEdit", multi);
    ASSERT_TRUE(m);
    // The middle edit has no new_string and is passed over; the gap separates the two that remain.
    EXPECT_EQ(ops(m->lines), "-+~-+");
    Json secondSame = Json::parse(R"({"file_path":"a","edits":[{"old_string":"a","new_string":"b"},{"old_string":"c","new_string":"c"}]})");
    // An unchanged edit after a changed one still leaves its gap, but an unchanged first edit puts
    // none in front.
    EXPECT_EQ(ops(CodeChange::from("MultiEdit", secondSame)->lines), "-+~");
    Json firstSame = Json::parse(R"({"file_path":"a","edits":[{"old_string":"c","new_string":"c"},{"old_string":"a","new_string":"b"}]})");
    EXPECT_EQ(ops(CodeChange::from("MultiEdit", firstSame)->lines), "-+");
    // With no usable edit at all there is no change to show.
    EXPECT_EQ(CodeChange::from("MultiEdit", Json::parse(R"({"file_path":"a","edits":[{"old_string":"a"}]})")), std::nullopt);

    std::string thousand;
    for (int i = 0; i < 1000; ++i) thousand += "line\n";
    auto w = CodeChange::from("Write", Json{{"file_path", "f"}, {"content", thousand}});
    ASSERT_TRUE(w);
    EXPECT_EQ(w->plus, 1000);
    // The count covers all 1000 lines while the list stops at 400, so plus must not be taken from
    // the size of the list.
    EXPECT_EQ(w->lines.size(), 400u);
    EXPECT_TRUE(w->wholeFile);
    auto empty = CodeChange::from("Write", Json{{"file_path", "f"}, {"content", ""}});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->plus, 0);

    // Tool names are matched with their case, and file_path has to be present and a string.
    EXPECT_EQ(CodeChange::from("Read", Json{{"file_path", "f"}}), std::nullopt);
    EXPECT_EQ(CodeChange::from("Edit", Json{{"old_string", "a"}, {"new_string", "b"}}), std::nullopt);
    EXPECT_EQ(CodeChange::from("Edit", Json{{"file_path", 3}, {"old_string", "a"}, {"new_string", "b"}}), std::nullopt);
    EXPECT_EQ(CodeChange::from("edit", Json{{"file_path", "f"}, {"old_string", "a"}, {"new_string", "b"}}), std::nullopt);
}

}  // namespace
}  // namespace vorn
