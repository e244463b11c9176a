/*
 * Checks how subagent cards are rendered and how the answer pills of a question are built and
 * packed into rows. Small builders make a run or a question with fixed content, and each test then
 * varies the one or two fields it is about. Whole cards are compared with stored goldens by name,
 * while the cut of a folded report and the pill rows are checked directly. Pill tests pass in
 * their own label measure, so the widths don't depend on a font.
 */
#include <gtest/gtest.h>

#include "RenderGolden.h"
#include "VornCore/agenttile/AnswerPills.h"
#include "VornCore/agenttile/SubagentCard.h"

namespace vorn {
namespace {

using namespace StreamRender;

// A tools value of 0 leaves the map empty rather than storing a zero entry. The two times are
// constants 65 seconds apart.
Subagents::Run run(bool done, long long tools) {
    Subagents::Run r;
    r.meta.id = "a1";
    r.meta.description = "Audit the parser";
    r.meta.model = "sonnet";
    if (tools) r.tools["Read"] = tools;
    r.last = "Read src/a.swift";
    r.done = done;
    r.started = IsoDate::parse("2026-01-01T10:00:00.000Z");
    r.updated = IsoDate::parse("2026-01-01T10:01:05.000Z");
    return r;
}

TEST(SubagentCard, CrewAndHandbackMatchGoldens) {
    Subagents::Handback hb;
    hb.id = "a1";
    // The report opens with blank lines, and its first line with text has 120 characters, more
    // than the 90 a folded report shows uncut.
    hb.report = "\n   \n" + std::string(120, 'r') + "\nsecond";
    hb.counts = {{"ERRORS", 0}, {"ERRORS", 2}, {"errors", 3}};
    hb.paths = {"/a/one.swift", "~/two.md", "rel/three.rs", "/four", "/five"};
    Subagents::Run bare;
    // The card takes the run by pointer, so the run is a named local here; nullptr in the other
    // cases stands for a handback without a run.
    const Subagents::Run oneTool = run(true, 1);
    Subagents::Handback blank{"b", "  \n\t\n", {}, {}};
    Subagents::Handback table{"c", "| a | b |\n|---|---|\n| 1 | 2 |", {}, {}};
    const std::pair<const char*, StyledText> cases[] = {
        {"crew-running", crewBody("Task · audit", run(false, 3))},
        {"crew-done", crewBody("Task · audit", run(true, 1))},
        {"handback-folded", handbackCard(hb, nullptr, false, "/home/u")},
        {"handback-run-one-tool", handbackCard(blank, &oneTool, false, "/h")},
        {"handback-bare-run", handbackCard(blank, &bare, false, "/h")},
        {"handback-unfolded", handbackCard(table, nullptr, true, "/h")},
    };
    for (const auto& [name, text] : cases) expectGolden(name, text);
}

// The limit counts the ellipsis: 90 characters stay whole, while 91 become 89 and the ellipsis,
// again 90 in all.
TEST(SubagentCard, FoldedReportCutsAtNinetyCharacters) {
    Subagents::Handback hb{"x", std::string(90, 'a'), {}, {}};
    EXPECT_TRUE(handbackCard(hb, nullptr, false, "/h").string().ends_with("▸ report  " + std::string(90, 'a')));
    hb.report = std::string(91, 'a');
    EXPECT_TRUE(handbackCard(hb, nullptr, false, "/h").string().ends_with(std::string(89, 'a') + "…"));
}

AgentStream::Item question(std::vector<std::string> options, bool open, bool multi, std::string tag = "ASK") {
    AgentStream::Item it;
    it.id = "q";
    it.kind = AgentStream::Kind::ask;
    it.tag = std::move(tag);
    it.options = std::move(options);
    it.open = open;
    it.multi = multi;
    return it;
}

std::vector<std::vector<std::string>> labels(const std::vector<std::vector<Pill>>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : rows) {
        out.emplace_back();
        for (const Pill& p : row) out.back().push_back(p.label);
    }
    return out;
}

// A pill is its label's width plus 28, and a row has the text width less 24. With labels of 10
// each pill takes 38, so the rows 876 wide hold them all and these cases test only content and
// order.
TEST(AnswerPills, MarksExtrasAndPacking) {
    const LabelWidth ten = [](const std::string&) { return 10.0; };
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_TRUE(pillRows(question({}, true, false), 900, {}, ten).empty());
    AgentStream::Item says = question({"a"}, true, false);
    says.kind = AgentStream::Kind::says;
    EXPECT_TRUE(pillRows(says, 900, {}, ten).empty());
    EXPECT_EQ(labels(pillRows(question({"yes", "no"}, true, false), 900, {}, ten)), (Rows{{"YES", "NO", "TYPE…", "CHAT…"}}));
    // The set holds the picked option indexes, so 1 ticks B. This question ends in a submit pill
    // instead of the type and chat pills.
    EXPECT_EQ(labels(pillRows(question({"a", "b"}, true, true, "PICK"), 900, {1}, ten)), (Rows{{"☐ A", "✔ B", "SUBMIT ↵"}}));
    AgentStream::Item closed = question({"a", "b"}, false, true);
    closed.answer = "b";
    // Once closed, the recorded answer marks the pill: B is chosen although the set still names
    // option 0, and no extra pills follow.
    const auto rows = pillRows(closed, 900, {0}, ten);
    EXPECT_EQ(labels(rows), (Rows{{"A", "✓ B"}}));
    EXPECT_TRUE(rows[0][1].chosen);
    EXPECT_EQ(pillRows(closed, 900, {}, ten)[0][1].index, 1);
    // Text width 200 leaves 176: two pills of 90 do not fit side by side.
    const LabelWidth sixtyTwo = [](const std::string&) { return 62.0; };
    // 62 + 28 = 90 for each pill, and two need 180 before any gap, more than 176.
    EXPECT_EQ(labels(pillRows(question({"a", "b"}, false, false), 200, {}, sixtyTwo)), (Rows{{"A"}, {"B"}}));
    // A pill wider than a row sits alone, cut to the width.
    const LabelWidth huge = [](const std::string&) { return 1000.0; };
    const auto wide = pillRows(question({"a", "b"}, false, false), 200, {}, huge);
    // An assertion rather than an expectation, because the next line indexes into the rows.
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[0][0].width, 176);
}

}  // namespace
}  // namespace vorn
