/*
 * Checks how transcript text is split into numbered rows, one JSON object per line. The number is
 * the part other code can hold on to, so the tests focus on which lines take one: a line that
 * gives no row still uses up its number, while an empty line does not. Rows are therefore numbered
 * with gaps, and a row's number is not its index in the result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VornCore/transcripts/TranscriptRows.h"

namespace vorn {
namespace {

// Keeps just the row numbers, which show both the lines that were skipped and the numbering of the
// rest.
std::vector<std::int64_t> numbers(std::string_view text) {
    std::vector<std::int64_t> out;
    for (const auto& r : AgentStream::rows(text)) out.push_back(r.n);
    return out;
}

TEST(TranscriptRows, NumbersNonEmptyLinesAndSkipsWhatIsNotAnObject) {
    struct Case {
        const char* text;
        std::vector<std::int64_t> rows;
    } cases[] = {
        {"", {}},
        {"\n\n\n", {}},
        {"{\"type\":\"user\"}\n\n{\"type\":\"assistant\"}\n", {1, 2}},
        {"{\"type\":\"user\"}\nplain words\n{\"type\":\"assistant\"}", {1, 3}},
        {"[1,2]\n\"text\"\n42\n{}\n", {4}},
        {"   \n{}\n", {2}},  // a line of blanks takes a number
        {"{\"a\":1} trailing\n{\"b\":2}\n", {2}},
        {"{\"cut\":\"off\n", {}},
        {"tail of a cut line\"}\n{\"ok\":true}\n", {2}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(c.text), c.rows) << c.text;
}

// The type that counts is the one at the top level of the row, wherever it stands among the keys.
// A search for the marker in the raw text would wrongly drop the rows that merely contain it. A
// skipped progress row keeps its number: three lines give 1 and 3.
TEST(TranscriptRows, ProgressRowsAreSkippedOnlyByTheirOwnType) {
    struct Case {
        const char* text;
        std::vector<std::int64_t> rows;
    } cases[] = {
        {R"({"parentUuid":"u1","type":"progress","data":{"type":"hook_progress"},"uuid":"p1"})", {}},
        {R"({"data":{"type":"bash_progress"},"type":"progress"})", {}},
        // The marker inside a nested object or in a text is not the row's type.
        {R"({"type":"assistant","message":{"content":[{"type":"tool_use","input":{"type":"progress"}}]}})", {1}},
        {R"({"type":"user","message":{"content":"say \"type\":\"progress\""}})", {1}},
        {R"({"note":"{\"type\":\"progress\"}","type":"user"})", {1}},
        {R"({"type":"user"}
{"type":"progress"}
{"type":"assistant"})", {1, 3}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(c.text), c.rows) << c.text;
}

// A transcript can be read while its last line is still being written. The half line gives no row,
// and once complete it becomes row 2 without moving row 1.
TEST(TranscriptRows, ACutLastLineKeepsItsNumberOnceComplete) {
    auto partial = AgentStream::rows("{\"a\":1}\n{\"b\":");
    ASSERT_EQ(partial.size(), 1u);
    auto whole = AgentStream::rows("{\"a\":1}\n{\"b\":2}\n");
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].n, 2);
    EXPECT_EQ(whole[1].d["b"], 2);
}

TEST(TranscriptRows, InvalidUtf8LineIsSkippedNotFatal) {
    // The first line is well formed except for its bytes; it is dropped but still numbered, so the
    // second line is row 2.
    auto rows = AgentStream::rows("{\"a\":\"\xff\xfe\"}\n{\"b\":1}\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].n, 2);
}

}  // namespace
}  // namespace vorn
