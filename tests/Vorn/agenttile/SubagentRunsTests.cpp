// The subagent runs of a session read through the shared cache: a cached-only pass gives nothing once
// one subagent changed, a full pass parses only what changed and forgets files that went, for that
// session only. The tile shows the runs of a session whose subagents have no meta files, described
// by the session's Task call, and drills into one.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <fstream>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/TermFrameView.h"
#include "Vorn/agenttile/ManualTile.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SubagentRuns.h"
#include "VornCore/transcripts/ContextGauge.h"

namespace vorn {
namespace {

std::string row(const std::string& at, const std::string& text) {
    return R"({"type":"assistant","timestamp":")" + at +
           R"(","message":{"content":[{"type":"tool_use","id":"t)" + text + R"(","name":"Read","input":{"file_path":")" +
           text + "\"}}]}}\n";
}

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << text;
}

struct SubagentDrillRuns : ::testing::Test {
    test::TempDir dir{"vorn-sr"};
    void SetUp() override { SubagentRuns::resetForTesting(); }
    void TearDown() override { SubagentRuns::resetForTesting(); }
    // A session transcript with `n` subagents s0…; s0 has a meta file, the others only transcripts.
    std::string session(const std::string& name, int n) {
        const std::string t = dir / (name + ".jsonl");
        writeFileAtomically(t, "");
        const std::string d = dir / (name + "/subagents");
        Paths::makeDirectories(d);
        for (int i = 0; i < n; ++i)
            writeFileAtomically(d + "/agent-s" + std::to_string(i) + ".jsonl", row("2026-01-01T10:00:00Z", "f" + std::to_string(i)));
        writeFileAtomically(d + "/agent-s0.meta.json", R"({"agentType":"Explore","description":"look"})");
        return t;
    }
};

TEST_F(SubagentDrillRuns, CacheServesTheUnchangedAndForgetsTheGone) {
    const std::string t = session("one", 11);
    const std::string d = dir / "one/subagents";
    EXPECT_EQ(SubagentRuns::read(t, true), std::nullopt) << "nothing cached yet";
    auto runs = SubagentRuns::read(t, false);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->size(), 11u);
    EXPECT_EQ(SubagentRuns::parses(), 11u);
    EXPECT_EQ(runs->at("s0").meta.type, "Explore");
    EXPECT_EQ(runs->at("s1").meta.type, "agent") << "no meta and no session call: the defaults";
    EXPECT_EQ(runs->at("s1").tools.at("Read"), 1);

    auto cached = SubagentRuns::read(t, true);
    ASSERT_TRUE(cached);
    EXPECT_EQ(*cached, *runs);
    EXPECT_EQ(SubagentRuns::parses(), 11u);

    // One changed subagent: cached-only gives nothing; the full pass parses that one alone.
    append(d + "/agent-s5.jsonl", row("2026-01-01T10:05:00Z", "g"));
    EXPECT_EQ(SubagentRuns::read(t, true), std::nullopt);
    runs = SubagentRuns::read(t, false);
    EXPECT_EQ(SubagentRuns::parses(), 12u);
    EXPECT_EQ(runs->at("s5").tools.at("Read"), 2);
    // A changed meta counts as a change too.
    writeFileAtomically(d + "/agent-s0.meta.json", R"({"agentType":"Plan"})");
    EXPECT_EQ(SubagentRuns::read(t, true), std::nullopt);
    EXPECT_EQ(SubagentRuns::read(t, false)->at("s0").meta.type, "Plan");
    EXPECT_EQ(SubagentRuns::parses(), 13u);

    // A second session's entries stay when the first one's files go; the gone file's entry is
    // forgotten, so the same file back is parsed again.
    const std::string other = session("two", 1);
    ASSERT_TRUE(SubagentRuns::read(other, false));
    EXPECT_EQ(SubagentRuns::parses(), 14u);
    const std::string s3 = d + "/agent-s3.jsonl";
    struct stat before {};
    ASSERT_EQ(::stat(s3.c_str(), &before), 0);
    const std::string content = readWholeFile(s3).value_or("");
    ASSERT_EQ(::unlink(s3.c_str()), 0);
    runs = SubagentRuns::read(t, false);
    EXPECT_EQ(runs->size(), 10u);
    EXPECT_FALSE(runs->count("s3"));
    EXPECT_TRUE(SubagentRuns::read(other, true)) << "another session's entries stay";
    writeFileAtomically(s3, content);
    struct utimbuf times {before.st_atime, before.st_mtime};
    ASSERT_EQ(::utime(s3.c_str(), &times), 0);
    EXPECT_EQ(SubagentRuns::read(t, true), std::nullopt);
    EXPECT_EQ(SubagentRuns::read(t, false)->size(), 11u);
    EXPECT_EQ(SubagentRuns::parses(), 15u);

    // A meta file that does not parse leaves its subagent out; compaction runs are no subagents.
    writeFileAtomically(d + "/agent-s7.meta.json", "[]");
    writeFileAtomically(d + "/agent-acompact-1.jsonl", row("2026-01-01T10:00:00Z", "c"));
    runs = SubagentRuns::read(t, false);
    EXPECT_FALSE(runs->count("s7"));
    EXPECT_EQ(runs->size(), 10u);

    // The signature sums every subagent transcript's size.
    uint64_t sum = 0;
    for (const auto& name : FileSystem::list(d))
        if (name.size() > 6 && name.substr(name.size() - 6) == ".jsonl") sum += FileSystem::size(d + "/" + name).value_or(0);
    EXPECT_EQ(SubagentRuns::signature(t), sum);
    EXPECT_GT(sum, 0u);
    EXPECT_EQ(SubagentRuns::signature(dir / "none.jsonl"), 0u);
    EXPECT_EQ(SubagentRuns::read(dir / "none.jsonl", false), SubagentRuns::Runs{});
}

// Subagents without meta files in a long session: a call that has left the tail the refresh reads is
// found by one search of the whole transcript, and what a call told stays when it leaves the tail; a
// subagent whose call is nowhere gets the defaults without a search on every pass, and its call's
// result showing up later in the tail describes it.
TEST_F(SubagentDrillRuns, CallsOlderThanTheTailAreSearchedOnceAndKept) {
    const std::string t = dir / "long.jsonl";
    const std::string d = dir / "long/subagents";
    Paths::makeDirectories(d);
    writeFileAtomically(d + "/agent-a1.jsonl", row("2026-01-01T10:00:01Z", "x"));
    writeFileAtomically(d + "/agent-b2.jsonl", row("2026-01-01T10:00:02Z", "y"));
    const std::string a1Call =
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_1","name":"Task","input":{"subagent_type":"Explore","description":"Find the tests"}}]}})"
        "\n"
        R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_1"}]},"toolUseResult":{"agentId":"a1"}})"
        "\n";
    const std::string b2Call =
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_2","name":"Agent","input":{"subagent_type":"Plan","description":"Plan it"}}]}})"
        "\n"
        R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_2"}]},"toolUseResult":{"agentId":"b2"}})"
        "\n";
    std::string later;
    for (int i = 0; i < 200; ++i) later += row("2026-01-01T11:00:00Z", "later" + std::to_string(i));
    writeFileAtomically(t, a1Call + later);

    // The tail the refresh read holds neither call.
    auto runs = SubagentRuns::read(t, false, later);
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->at("a1").meta.type, "Explore");
    EXPECT_EQ(runs->at("a1").meta.description, "Find the tests");
    EXPECT_EQ(runs->at("b2").meta.type, "agent") << "no call anywhere: the defaults";
    EXPECT_EQ(SubagentRuns::sessionSearches(), 1u) << "one search for both";
    EXPECT_EQ(SubagentRuns::parses(), 2u);

    // Unchanged files are served from the cache without another search, also with an empty tail.
    for (std::string_view tail : {std::string_view(later), std::string_view()}) {
        auto cached = SubagentRuns::read(t, true, tail);
        ASSERT_TRUE(cached);
        EXPECT_EQ(*cached, *runs);
        EXPECT_EQ(SubagentRuns::read(t, false, tail), runs);
    }
    EXPECT_EQ(SubagentRuns::sessionSearches(), 1u);
    EXPECT_EQ(SubagentRuns::parses(), 2u);

    // b2's call and result reach the tail: b2 is described from it at once, a1 keeps its meta.
    std::ofstream(t, std::ios::app) << b2Call;
    runs = SubagentRuns::read(t, false, later + b2Call);
    EXPECT_EQ(runs->at("b2").meta.type, "Plan");
    EXPECT_EQ(runs->at("a1").meta.type, "Explore");
    EXPECT_EQ(SubagentRuns::sessionSearches(), 1u);
    EXPECT_EQ(SubagentRuns::parses(), 3u) << "only b2, whose meta changed, is parsed again";

    // A subagent whose transcript went is forgotten with its told meta: back again, it is searched for.
    const std::string a1 = d + "/agent-a1.jsonl";
    const std::string content = readWholeFile(a1).value_or("");
    ASSERT_EQ(::unlink(a1.c_str()), 0);
    EXPECT_FALSE(SubagentRuns::read(t, false, later)->count("a1"));
    writeFileAtomically(a1, content);
    EXPECT_EQ(SubagentRuns::read(t, true, later), std::nullopt) << "a cached-only pass never searches";
    EXPECT_EQ(SubagentRuns::read(t, false, later)->at("a1").meta.type, "Explore");
    EXPECT_EQ(SubagentRuns::sessionSearches(), 2u);
}

// A teammate of an agent team: the call that spawned it gives a result without an agent id, so no call
// of the session describes it; its own first row names it, and its card takes that description.
TEST_F(SubagentDrillRuns, ATeammateIsDescribedByItsFirstRow) {
    const std::string t = dir / "team.jsonl";
    const std::string d = dir / "team/subagents";
    Paths::makeDirectories(d);
    writeFileAtomically(
        t, R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_5","name":"Task","input":{"subagent_type":"general-purpose","description":"Design it","name":"architect","team_name":"atlas"}}]}})"
           "\n"
           R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_5","content":"Spawned"}]},"toolUseResult":{"status":"teammate_spawned","name":"architect","team_name":"atlas"}})"
           "\n");
    writeFileAtomically(
        d + "/agent-c0ffee.jsonl",
        R"({"type":"user","timestamp":"2026-01-01T10:00:00.000Z","message":{"role":"user","content":"<teammate-message teammate_id=\"team-lead\" summary=\"Architecture design for the parser\">\nDesign the modules.\n</teammate-message>"}})"
        "\n" + row("2026-01-01T10:00:05.000Z", "spec.md"));
    writeFileAtomically(d + "/agent-d00d.jsonl", row("2026-01-01T10:00:01.000Z", "x"));
    // A teammate the lead started with a task assignment: no summary, the task's subject.
    writeFileAtomically(
        d + "/agent-a55e.jsonl",
        R"({"type":"user","message":{"role":"user","content":"<teammate-message teammate_id=\"team-lead\" color=\"blue\">\n{\"type\":\"task_assignment\",\"taskId\":\"1\",\"subject\":\"Plan the feature\",\"description\":\"Plan it.\",\"assignedBy\":\"team-lead\"}\n</teammate-message>"}})"
        "\n" + row("2026-01-01T10:00:02.000Z", "plan.md"));

    auto runs = SubagentRuns::read(t, false, readWholeFile(t).value_or(""));
    ASSERT_TRUE(runs);
    EXPECT_EQ(runs->at("c0ffee").meta.description, "Architecture design for the parser");
    EXPECT_EQ(runs->at("a55e").meta.description, "Plan the feature");
    EXPECT_EQ(runs->at("c0ffee").tools.at("Read"), 1);
    EXPECT_EQ(runs->at("d00d").meta.description, "subagent") << "not a teammate: the defaults";
    // Later passes serve the same from the cache, without another search.
    EXPECT_EQ(SubagentRuns::read(t, true), runs);
    EXPECT_EQ(SubagentRuns::read(t, false), runs);
    EXPECT_EQ(SubagentRuns::sessionSearches(), 1u);
}

// A session whose subagent has only its transcript: the tile's runs (and the drill) take the type,
// description and model of the session's Task call.
struct SubagentDrillTile : test::ManualTile {};

TEST_F(SubagentDrillTile, RunsWithoutMetaFilesReachTheViewAndTheDrill) {
    SubagentRuns::resetForTesting();
    const int64_t pid = getppid();
    const std::string cwd = "/work/api";
    const std::string sid = "5e551000-0000-4000-8000-000000000001";
    Paths::makeDirectories(home / ".claude/sessions");
    writeFileAtomically(home / (".claude/sessions/" + std::to_string(pid) + ".json"),
                        R"({"pid":)" + std::to_string(pid) + R"(,"sessionId":")" + sid + R"(","cwd":")" + cwd +
                            R"(","status":"idle"})");
    const std::string project = home / (".claude/projects/" + ContextGauge::projectSlug(cwd));
    Paths::makeDirectories(project + "/" + sid + "/subagents");
    writeFileAtomically(
        project + "/" + sid + ".jsonl",
        R"({"type":"assistant","timestamp":"2026-01-01T10:00:00Z","message":{"content":[{"type":"tool_use","id":"toolu_9","name":"Task","input":{"subagent_type":"Explore","description":"Find the tests","model":"haiku"}}]}})"
        "\n"
        R"({"type":"user","timestamp":"2026-01-01T10:00:05Z","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_9","content":"ok"}]},"toolUseResult":{"agentId":"a1"}})"
        "\n");
    writeFileAtomically(project + "/" + sid + "/subagents/agent-a1.jsonl", row("2026-01-01T10:00:01Z", "x"));

    add("API", AgentHost::holder("0a1b2c3d"), pid);
    tile->switchTo(0);
    ASSERT_TRUE(test::eventually([&] {
        loop.runOnce(0.01);
        return tile->stream->subagents.count("a1") > 0;
    }, 10));
    const auto& run = tile->stream->subagents.at("a1");
    EXPECT_EQ(run.meta.type, "Explore");
    EXPECT_EQ(run.meta.model, "haiku");
    EXPECT_EQ(run.meta.toolUseId, "toolu_9");
    EXPECT_EQ(tile->tabCache.at("pid:" + std::to_string(pid)).crew.count("a1"), 1u);

    tile->subagentDrill().openSubagent("a1");
    ASSERT_TRUE(tile->subagentDrill().drill());
    EXPECT_EQ(tile->subagentDrill().drill()->meta.description, "Find the tests");
    EXPECT_EQ(tile->frameView->command(), "SUBAGENT \u00B7 HAIKU \u00B7 FIND THE TESTS");
    EXPECT_EQ(tile->drillOp("api", "back"), std::make_pair(true, std::string("back to API")));
    EXPECT_FALSE(tile->subagentDrill().drill());
    EXPECT_EQ(tile->drillOp("api", "../etc"), std::make_pair(false, std::string("no subagent ../etc in API")));
    SubagentRuns::resetForTesting();
}

}  // namespace
}  // namespace vorn
