/*
 * Follows a subagent from its metadata through its transcript to the line shown for it, and reads
 * the report it hands back. Metadata comes from a small JSON object and is passed into run(),
 * which adds tool counts, times and the finished state; branchLine() turns that run into text with
 * the help of the duration format. Hand-back parsing stands apart: it takes one message text and
 * yields an id, the report, counts and paths.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/Subagents.h"

namespace vorn {
namespace {

using Subagents::Handback;

TEST(Subagents, MetaDefaultsAndKinds) {
    // An empty object is enough, since each field has a default; input that is not a JSON object
    // gives nullopt.
    auto empty = Subagents::meta("a1", "{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (Subagents::Meta{"a1", "agent", "subagent", std::nullopt, false, std::nullopt, 1}));
    auto full = Subagents::meta("a2", R"({"agentType":"explorer","description":"Scan","model":"haiku",
        "requestShape":"background","toolUseId":"tu","spawnDepth":2})");
    EXPECT_EQ(*full, (Subagents::Meta{"a2", "explorer", "Scan", "haiku", true, "tu", 2}));
    // The comparison is exact, so a capital "B" leaves the run in the foreground.
    EXPECT_FALSE(Subagents::meta("a", R"({"requestShape":"Background"})")->background);
    // A depth given as a string is ignored, not converted, and the default 1 stays.
    EXPECT_EQ(Subagents::meta("a", R"({"spawnDepth":"3"})")->depth, 1);
    EXPECT_EQ(Subagents::meta("a", "[1]"), std::nullopt);
    EXPECT_EQ(Subagents::meta("a", "not json"), std::nullopt);
}

TEST(Subagents, RunFromTranscript) {
    auto run = Subagents::run(*Subagents::meta("a1", R"({"model":"haiku"})"), test::fixture("subagent.jsonl"));
    EXPECT_EQ(run.tools, (std::map<std::string, long long>{{"Read", 2}, {"Bash", 1}, {"TOOL", 1}}));
    EXPECT_EQ(run.toolCount(), 4);
    EXPECT_EQ(run.last, "TOOL");
    EXPECT_EQ(run.started, test::at("2025-06-01T10:00:05.000Z"));  // the first line has no fraction
    EXPECT_EQ(run.updated, test::at("2025-06-01T10:00:01.000Z"));  // file order, not the latest time
    // Elapsed time is updated minus started, 10:00:01 minus 10:00:05. It is not clamped at zero,
    // so stamps out of order in the file show as "-4s".
    EXPECT_DOUBLE_EQ(*run.elapsed(), -4.0);
    EXPECT_TRUE(run.done);
    EXPECT_EQ(Subagents::branchLine(run), "HAIKU \u00B7 FOREGROUND \u00B7 -4s \u00B7 READ 2 \u00B7 BASH 1 \u00B7 TOOL 1 \u00B7 DONE");
}

// Parts without a value are left out, so a bare run shows just its mode. A model that is present
// but empty still takes its place, hence the leading separator. Three tools at most are listed, by
// falling count and then by name: A 5, B 5, C 3, while d is dropped.
TEST(Subagents, BranchLine) {
    Subagents::Run bare;
    EXPECT_EQ(Subagents::branchLine(bare), "FOREGROUND");
    bare.tools = {{"b", 5}, {"A", 5}, {"c", 3}, {"d", 1}};
    bare.meta.background = true;
    bare.meta.model = "";
    EXPECT_EQ(Subagents::branchLine(bare), " \u00B7 BACKGROUND \u00B7 A 5 \u00B7 B 5 \u00B7 C 3");
}

// Fractions are cut toward zero, never rounded: 59.99 gives "59s" and -12.5 gives "-12s". From one
// hour on the seconds are dropped (3661 is "1h01m"), and hours do not roll over into days.
TEST(Subagents, Durations) {
    std::pair<double, const char*> cases[] = {{0.9, "0s"},     {59.99, "59s"},    {60, "1m00s"},   {307, "5m07s"},
                                              {3599, "59m59s"}, {3600, "1h00m"},  {3661, "1h01m"}, {90000, "25h00m"},
                                              {-12.5, "-12s"}};
    for (auto [s, text] : cases) EXPECT_EQ(Subagents::duration(s), text) << s;
}

TEST(Subagents, HandbackRecognitionAndParts) {
    const std::string report =
        "<agent-message from=\"scout-1\">[Subagent hand-back] The report follows:\n"
        "    Found two files.\n"
        "    indented\n"
        "  Counts: files 3, tests 12\n"
        "  counts: lines 9\n"
        "  See /a/b.md,/c/d.md and (/tmp/x.md) and '/tmp/q.json' but not /tmp/notes.MD\n"
        "</agent-message>";
    auto h = Subagents::handback(report);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->id, "scout-1");
    // The report starts flush, and later lines lose two leading spaces, so the line indented by
    // four keeps two.
    EXPECT_EQ(h->report.substr(0, 28), "Found two files.\n  indented\n");
    EXPECT_EQ(h->counts, (std::vector<Handback::Count>{{"FILES", 3}, {"TESTS", 12}}));
    // A path runs on across a comma, which makes the first two one entry, while brackets and
    // quotes around a path are removed. The ending is matched with case, so "notes.MD" is left
    // out.
    EXPECT_EQ(h->paths, (std::vector<std::string>{"/a/b.md,/c/d.md", "/tmp/x.md", "/tmp/q.json"}));

    // The hand-back mark may stand anywhere, even after the closing tag, but the report phrase
    // must follow the opening tag and the sender must not be empty.
    EXPECT_TRUE(Subagents::handback("<agent-message from=\"x\">The report follows: r</agent-message> [Subagent hand-back]"));
    EXPECT_FALSE(Subagents::handback("The report follows: <agent-message from=\"x\">[Subagent hand-back] r</agent-message>"));
    EXPECT_FALSE(Subagents::handback("<agent-message from=\"\">[Subagent hand-back] The report follows: r</agent-message>"));
    EXPECT_FALSE(Subagents::handback("<agent-message from=\"x\">The report follows: r</agent-message>"));
    // A count is a name followed by a number; "3 files" has them reversed, so the report is
    // accepted without counts.
    auto noCounts = Subagents::handback(
        "<agent-message from=\"x\">[Subagent hand-back] The report follows:\ncounts: 3 files\n</agent-message>");
    ASSERT_TRUE(noCounts);
    EXPECT_TRUE(noCounts->counts.empty());
    auto huge = Subagents::handback(
        "<agent-message from=\"x\">[Subagent hand-back] The report follows:\nCOUNTS: a 99999999999999999999 b 2\n</agent-message>");
    // A number too large for 64 bits loses its own entry but not the ones after it.
    EXPECT_EQ(huge->counts, (std::vector<Handback::Count>{{"B", 2}}));
}

}  // namespace
}  // namespace vorn
