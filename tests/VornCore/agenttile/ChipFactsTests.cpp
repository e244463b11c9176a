/*
 * Checks the texts that a session's facts turn into: the chip row, the pipeline segments with
 * their menu, and the links menu. The functions under test take all their input as arguments,
 * including the current time, so ages can be checked with a fixed clock. Expected labels that
 * belong to other modules are built by calling those modules, so a change of wording there does
 * not break these tests.
 */
#include <gtest/gtest.h>

#include "VornCore/agenttile/ChipFacts.h"

namespace vorn {
namespace {

using namespace ChipFacts;
using PipeRun = AgentPipeline::Run;
using AgentPipeline::Stage;
using AgentPipeline::State;

TEST(ChipRow, ChipsFromTheSessionFacts) {
    AgentStream::Meta meta;
    // DIR is always present, with a dash for an empty folder; the other chips appear when their
    // fact is known.
    EXPECT_EQ(chips("", meta, std::nullopt, std::nullopt), (std::vector<Chip>{{"DIR", "—"}}));
    meta.branch = "HEAD";
    meta.model = "claude-opus-4-1";
    meta.effort = "medium";
    meta.permissionMode = "plan";
    ContextGauge ctx;
    ctx.window = 200000;
    const auto all = chips("/Users/dev/atlas", meta, ctx, std::nullopt);
    ASSERT_EQ(all.size(), 3u);  // a detached HEAD shows no branch
    EXPECT_EQ(all[0], (Chip{"DIR", "ATLAS"}));
    EXPECT_EQ(all[1].first, "MODEL");
    EXPECT_EQ(all[1].second, AgentStream::modelLabel("claude-opus-4-1") + " · " + ContextGauge::compact(200000) + " · MED ▾");
    EXPECT_EQ(all[2].first, "MODE");
    meta.effort = "high";
    meta.branch = "main";
    const auto live = chips("/a", meta, std::nullopt, std::string("acceptEdits"));
    // A real branch name takes index 1 and moves MODEL to 2 and MODE to 3.
    EXPECT_EQ(live[1], (Chip{"BRANCH", "main"}));
    EXPECT_TRUE(live[2].second.ends_with(" · HIGH ▾"));
    EXPECT_NE(live[3].second, all[2].second);  // the live mode wins
}

TEST(ChipRow, PipelineSegmentsAgesAndMenus) {
    const Date now = IsoDate::parse("2026-05-10T12:00:00.000Z").value();
    const auto ago = [&](int s) { return now - std::chrono::seconds(s); };
    EXPECT_EQ(age(ago(30), now), "NOW");
    EXPECT_EQ(age(ago(2 * 3600), now), "2H");
    // Hours change to days at or before 48, so this reads 2D and not 48H.
    EXPECT_EQ(age(ago(48 * 3600), now), "2D");
    EXPECT_EQ(age(ago(3 * 86400), now), "3D");
    // No runs give no segments at all, not three blank ones.
    EXPECT_TRUE(segments({}, now).empty());
    PipeRun test{Stage::test, State::failed, ago(600), ago(590), "swift test", 1, 3, 1};
    test.runs = 3;
    const std::vector<PipeRun> runs{{Stage::build, State::passed, ago(4000), ago(3700), "swift build", std::nullopt, 1, 0}, test};
    // Once there is any run, all three stages are shown, and DEPLOY without one has neither age
    // nor result.
    EXPECT_EQ(segments(runs, now), (std::vector<Segment>{{"BUILD · 1H", Segment::Look::passed},
                                                        {"TEST · FAIL", Segment::Look::failed},
                                                        {"DEPLOY", Segment::Look::none}}));
    // The age counts from the end of the run and is cut: 590 seconds are 9 full minutes, while the
    // start at 600 would give 10M. The run count is added for the test stage, which ran three
    // times, and a stage without runs gets no line.
    EXPECT_EQ(pipelineMenu(runs, now),
              (std::vector<std::string>{"PIPELINE · this session's last build, test and deploy", "BUILD · passed · 1H ago",
                                        "    swift build", "TEST · FAILED (exit 1) · 9M ago · 3 runs, 1 failed", "    swift test"}));
}

TEST(ChipRow, LinksMenuNumbersNineOfThirty) {
    std::vector<LinkFinder::Harvested> links;
    // Forty links exceed the limit of 30 entries, and only the first nine get a digit. The heading
    // below still counts all 40.
    for (int i = 0; i < 40; ++i) links.push_back({*Url::parse("https://x.io/" + std::to_string(i)), "ctx", std::nullopt});
    const auto entries = linkEntries(links);
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_TRUE(entries[8].title.starts_with("9  "));
    EXPECT_FALSE(entries[9].title.starts_with("10"));
    EXPECT_TRUE(entries[0].copyTitle.starts_with("Copy  "));
    EXPECT_EQ(entries[0].url, "https://x.io/0");
    EXPECT_EQ(linksHeading(40), "LINKS · 40 · click opens · ⌥ copies");
}

}  // namespace
}  // namespace vorn
