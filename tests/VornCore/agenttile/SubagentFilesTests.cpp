// The subagents of a session as its files tell them: ids from the folder's names, and the meta of a
// subagent without a meta file from the session transcript's Task or Agent call.
#include <gtest/gtest.h>

#include "VornCore/agenttile/SubagentFiles.h"

namespace vorn {
namespace {

// The folder is the transcript's path without its .jsonl ending, plus subagents; a path with
// another ending has no folder. Ids come from names that start with agent- and end in .jsonl or
// .meta.json, provided the part between is a plain id.
TEST(SubagentDrillFiles, FolderAndIds) {
    EXPECT_EQ(SubagentFiles::folder("/h/.claude/projects/-w/abc.jsonl"), "/h/.claude/projects/-w/abc/subagents");
    EXPECT_EQ(SubagentFiles::folder("/h/abc.json"), std::nullopt);
    const std::vector<std::string> names = {
        "agent-b2.jsonl",           // transcript only: the agent tool's current releases
        "agent-a1.meta.json",       // meta and transcript: one id
        "agent-a1.jsonl",
        "agent-acompact-9f.jsonl",  // a compaction run
        "agent-../x.jsonl",         // not a plain id
        "agent-.jsonl",
        "notes.txt",
        "agent-c3.meta.json.tmp",
        "agent-d_4-E.jsonl",
    };
    // The result is sorted and free of duplicates: b2 stands first in the input but second here,
    // and the two files of a1 give one entry. The .tmp name is left out because its ending is
    // neither of the two accepted.
    EXPECT_EQ(SubagentFiles::ids(names), (std::vector<std::string>{"a1", "b2", "d_4-E"}));
    // A plain id may have 128 characters; one more is refused.
    EXPECT_FALSE(SubagentFiles::plainId(std::string(129, 'a')));
    EXPECT_TRUE(SubagentFiles::plainId(std::string(128, 'a')));
}

// Finding a meta takes two steps through the transcript: a row that names the agent id gives the
// id of a tool call, and that call's input gives type, description and model. The rows below
// supply both kinds of link, plus one that leads to the wrong tool.
TEST(SubagentDrillFiles, MetaFromTheSessionsTaskCall) {
    // One assistant row carries three calls after a text block, so the search has to go through
    // the whole content list and match by call id, not take the first tool call.
    const std::string call =
        R"({"type":"assistant","message":{"content":[{"type":"text","text":"delegating"},)"
        R"({"type":"tool_use","id":"toolu_1","name":"Task","input":{"subagent_type":"Explore","description":"Find the tests","model":"haiku"}},)"
        R"({"type":"tool_use","id":"toolu_2","name":"Agent","input":{"subagent_type":"Plan","description":"Plan it","run_in_background":true}},)"
        R"({"type":"tool_use","id":"toolu_3","name":"Bash","input":{"command":"ls"}}]}})";
    // A finished call links through its tool_use_id beside the agentId of the result.
    const std::string result =
        R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_1","content":"done"}]},"toolUseResult":{"agentId":"a1"}})";
    // A call still in progress has no result yet; here the link is the agentId inside data and the
    // parentToolUseID beside it.
    const std::string progress =
        R"({"type":"progress","data":{"type":"agent_progress","agentId":"b2"},"parentToolUseID":"toolu_2"})";
    const std::string wrongTool =
        R"({"type":"progress","data":{"type":"agent_progress","agentId":"c3"},"parentToolUseID":"toolu_3"})";
    // The broken line stands before both links, so a reader that stopped at the first parse
    // failure would find neither a1 nor b2.
    const std::string session = call + "\n" + "not json\n" + result + "\n" + progress + "\n" + wrongTool + "\n";

    auto a1 = SubagentFiles::metaFromSession("a1", session);
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1->type, "Explore");
    EXPECT_EQ(a1->description, "Find the tests");
    EXPECT_EQ(a1->model, "haiku");
    EXPECT_EQ(a1->toolUseId, "toolu_1");
    EXPECT_FALSE(a1->background);

    auto b2 = SubagentFiles::metaFromSession("b2", session);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->type, "Plan");
    // An absent model stays empty rather than getting a default, while an absent run_in_background
    // reads as false, as a1 shows.
    EXPECT_EQ(b2->model, std::nullopt);
    EXPECT_TRUE(b2->background);
    EXPECT_EQ(b2->toolUseId, "toolu_2");

    EXPECT_EQ(SubagentFiles::metaFromSession("c3", session), std::nullopt) << "a Bash call starts no subagent";
    EXPECT_EQ(SubagentFiles::metaFromSession("zz", session), std::nullopt);
    EXPECT_EQ(SubagentFiles::metaFromSession("a1", ""), std::nullopt);
}

// A teammate of an agent team is described by the summary its own first row opens with.
TEST(SubagentDrillFiles, TeammateSummaryFromItsFirstRow) {
    // The content is spliced in as raw JSON, so each caller brings its own quotes or list
    // brackets.
    auto prompt = [](const std::string& content) {
        return R"({"type":"user","isSidechain":true,"message":{"role":"user","content":)" + content + "}}";
    };
    // The backslashes before the quotes are part of the text: the tag goes inside a JSON string
    // and must still be escaped there.
    const std::string tag = R"(<teammate-message teammate_id=\"team-lead\" summary=\"Architecture design for the parser\">)";
    // The tag has to open the first text, leading spaces aside, and its name has to match whole,
    // so teammate-messages gives nothing. A summary is cut at its first line break, needs its
    // closing quote, and isn't looked for inside another attribute's value. Without one, the body
    // must be complete JSON of type task_assignment with a text subject, which is cut the same
    // way: "Research LSP test frameworks\nand more" gives the first line.
    struct Case {
        std::string row;
        std::optional<std::string> summary;
    } cases[] = {
        {prompt("\"" + tag + "\\nDesign the parser's modules.</teammate-message>\""), "Architecture design for the parser"},
        {prompt(R"([{"type":"text","text":"  )" + tag + R"(\nDesign it."}])"), "Architecture design for the parser"},
        {prompt(R"("<teammate-message summary=\"Review\nthe tests\">x")"), "Review"},
        {prompt(R"("<teammate-message teammate_id=\"lead\">Design it.")"), std::nullopt},
        {prompt(R"("<teammate-message teammate_id=\"x summary=y\" summary=\"Tests\">")"), "Tests"},
        {prompt(R"("<teammate-messages summary=\"No\">")"), std::nullopt},
        {prompt(R"("Find the tests <teammate-message summary=\"No\">")"), std::nullopt},
        {prompt(R"("<teammate-message summary=\"Cut")"), std::nullopt},
        // A teammate started by a task assignment: the subject, when the tag has no summary.
        {prompt(R"("<teammate-message teammate_id=\"team-lead\" color=\"green\">\n{\"type\":\"task_assignment\",\"taskId\":\"2\",)"
                R"(\"subject\":\"Research LSP test frameworks\\nand more\",\"description\":\"Look at stdio.\"}\n</teammate-message>")"),
         "Research LSP test frameworks"},
        {prompt(R"("<teammate-message teammate_id=\"lead\" summary=\"Own words\">{\"type\":\"task_assignment\",\"subject\":\"S\"}")"),
         "Own words"},
        {prompt(R"("<teammate-message teammate_id=\"lead\">{\"type\":\"idle_notification\",\"subject\":\"S\"}")"), std::nullopt},
        {prompt(R"("<teammate-message teammate_id=\"lead\">{\"type\":\"task_assignment\",\"subject\":7}")"), std::nullopt},
        {prompt(R"("<teammate-message teammate_id=\"lead\">{\"type\":\"task_assignment\",\"subject\":\"Cut)"), std::nullopt},
        {R"({"type":"user","message":{"content":[{"type":"image"}]}})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SubagentFiles::teammateSummary(c.row), c.summary) << c.row;
}

// A long session is searched in pieces: whatever the pieces' sizes, the lines kept are those that can
// tell a subagent's call, and they tell the same meta as the whole transcript.
TEST(SubagentDrillFiles, CallLinesKeepWhatTellsACallWhateverThePieces) {
    const std::string call =
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_1","name":"Task","input":{"subagent_type":"Explore","description":"Find the tests"}}]}})";
    // The spaces after the colons are deliberate: a search for the compact spelling alone would
    // miss this call. No row links toolu_2 to an agent, yet the line is kept, since a call line
    // doesn't tell whose it is.
    const std::string spaced =
        R"({"type":"assistant","message":{"content":[{"type": "tool_use", "id": "toolu_2", "name": "Agent", "input": {}}]}})";
    // The word Task stands in the command and not in the tool's name, so this line has to be
    // dropped.
    const std::string bash =
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_3","name":"Bash","input":{"command":"make Task"}}]}})";
    // Kept because it names one of the ids the filter was given, which is the link from agent to
    // call.
    const std::string result =
        R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"toolu_1"}]},"toolUseResult":{"agentId":"a1f00d"}})";
    const std::string chatter = R"({"type":"user","message":{"content":"mentions the Task word"}})";
    const std::string session = chatter + "\n" + call + "\n" + bash + "\n" + spaced + "\n" + chatter + "\n" + result;
    const std::string kept = call + "\n" + spaced + "\n" + result;  // the last line had no line feed

    // Pieces of 1 break every word and every line between two feeds, so a match can't rely on
    // seeing a line whole; the last size gives the transcript in one go.
    for (size_t piece : {size_t(1), size_t(7), size_t(64), session.size()}) {
        SubagentFiles::CallLines lines({"a1f00d", "b2"});
        // The last piece may be shorter, as substr stops at the end of the view.
        for (size_t at = 0; at < session.size(); at += piece) lines.feed(std::string_view(session).substr(at, piece));
        // finish also hands over the line still held back, here the result row. The kept lines are
        // joined by line feeds with none at the end.
        const std::string got = lines.finish();
        EXPECT_EQ(got, kept) << "pieces of " << piece;
        EXPECT_EQ(SubagentFiles::metaFromSession("a1f00d", got), SubagentFiles::metaFromSession("a1f00d", session));
    }
    // With nothing fed there is no pending line, and the answer is empty rather than a lone line
    // feed.
    SubagentFiles::CallLines none({"zz"});
    EXPECT_EQ(none.finish(), "");
}

}  // namespace
}  // namespace vorn
