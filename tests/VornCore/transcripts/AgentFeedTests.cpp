/*
 * Checks how an agent's transcript becomes a short feed of tagged, timed lines with a title. The
 * tests start with the small functions that name a tool and sum up its input, then run whole JSONL
 * fixtures through entriesFromJSONL, which returns entries and title together. Title tests also
 * call title() on parsed rows, either as one list or as a head and a tail, and expect the same
 * answer. The last tests cover the tool call still waiting for its result and the text taken from
 * a result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/AgentFeed.h"

namespace vorn {
namespace {

using AgentFeed::Entry;

// Leaves out the times, so comparisons through this cover order, tag and text; tests that care
// about a time check it separately.
std::vector<std::pair<std::string, std::string>> tagged(const AgentFeed::Feed& feed) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : feed.entries) out.emplace_back(e.tag, e.text);
    return out;
}

TEST(AgentFeed, TagWords) {
    std::pair<const char*, const char*> cases[] = {
        {"Bash", "BASH"}, {"Read", "READ"}, {"Edit", "EDIT"}, {"MultiEdit", "EDIT"}, {"NotebookEdit", "EDIT"},
        {"Write", "WRITE"}, {"Grep", "SCAN"}, {"Glob", "SCAN"}, {"WebFetch", "NET"}, {"WebSearch", "NET"},
        {"Agent", "CREW"}, {"Task", "CREW"}, {"mcp__notes__search", "LINK"}, {"Inspect", "INSPECT"},
        {"todo", "TODO"}, {"bash", "BASH"},
    };
    for (auto [name, tag] : cases) EXPECT_EQ(AgentFeed::tag(name), tag) << name;
}

// Tools the readers have no form for (newer claude tools, codex tool items) read as their names' words,
// cut at a word to fit the feed's tag column, and by the main text of their inputs: a to-do list with
// its items' states, a plan, a message's summary, a task's id.
TEST(AgentFeed, ToolsWithoutAFormByTheirWordsAndTheirInputsMainText) {
    // The label is the whole name in words, the tag is that label cut for the column, the summary
    // is one line and the text may run to several. In the first to-do case the summary is the item
    // in progress although a completed one stands before it; without one in progress, the pending
    // item serves. An item with blank content is dropped, and one without a status gets a middle
    // dot.
    struct Case {
        const char* name;
        const char* input;
        const char* label;
        const char* tag;
        const char* summary;
        const char* text;
    } cases[] = {
        {"TodoWrite",
         R"({"todos":[{"content":"Read the parser","status":"completed","activeForm":"Reading"},
                      {"content":"Guard the empty input\nfirst","status":"in_progress"},{"content":"Add a test","status":"pending"},
                      {"content":"  ","status":"pending"},{"content":"Ship it"}]})",
         "TODO WRITE", "TODO WRITE", "\u25B8 Guard the empty input",
         "\u2713 Read the parser\n\u25B8 Guard the empty input\n\u25CB Add a test\n\u00B7 Ship it"},
        {"TodoWrite", R"({"todos":[{"content":"Add a test","status":"pending"}]})", "TODO WRITE", "TODO WRITE",
         "\u25CB Add a test", "\u25CB Add a test"},
        {"ExitPlanMode", R"({"plan":"  Guard the parser\n1. Return early\n2. Test it\n"})", "EXIT PLAN MODE", "EXIT PLAN",
         "Guard the parser", "Guard the parser\n1. Return early\n2. Test it"},
        {"SendMessage", R"({"to":"tester","message":"The guard is in: please add the case.","summary":"Guard ready"})",
         "SEND MESSAGE", "SEND", "Guard ready", "Guard ready"},
        {"TaskOutput", R"({"task_id":"b7f2c1","block":true})", "TASK OUTPUT", "TASK", "b7f2c1", "b7f2c1"},
        {"TeamCreate", R"({"team_name":"atlas","description":"Rebuild the parser"})", "TEAM CREATE", "TEAM",
         "Rebuild the parser", "Rebuild the parser"},
        {"HTTPRequestV2", R"({"url":"https://x.test"})", "HTTP REQUEST V2", "HTTP", "https://x.test", "https://x.test"},
        {"Supercalifragilistic", R"({})", "SUPERCALIFRAGILISTIC", "SUPERCALIF", "Supercalifragilistic", "Supercalifragilistic"},
        {"Inspect", R"({"a":1,"description":"   "})", "INSPECT", "INSPECT", "Inspect", "Inspect"},
        // codex tool items keep their forms, under readable labels
        {"command_execution", R"({"command":"make test"})", "COMMAND EXECUTION", "COMMAND", "make test", "make test"},
        {"mcpToolCall", R"({"server":"gh","tool":"search"})", "MCP TOOL CALL", "MCP TOOL", "gh \u00B7 search", "gh \u00B7 search"},
        {"webSearch", R"({"query":"icu regex"})", "WEB SEARCH", "WEB SEARCH", "icu regex", "icu regex"},
        // the known tools keep their tag words whatever their input
        {"Read", R"({"file_path":"/a/b.c","description":"x"})", "READ", "READ", "b.c", "b.c"},
    };
    for (const auto& c : cases) {
        const Json input = Json::parse(c.input);
        // Names are split at underscores and at changes of case, and a run of capitals gives its
        // last letter to the word that follows: HTTPRequestV2 becomes HTTP REQUEST V2, not H T T P
        // or HTTPR EQUEST.
        EXPECT_EQ(AgentFeed::label(c.name), c.label) << c.name;
        EXPECT_EQ(AgentFeed::tag(c.name), c.tag) << c.name;
        EXPECT_EQ(AgentFeed::summary(c.name, input), c.summary) << c.name << " " << c.input;
        // Text and summary part ways on input of several lines: the plan's summary is its first
        // line, while its text keeps all three lines and loses just the outer white space. With
        // nothing usable in the input, both fall back to the tool's name as given, not to its
        // label.
        EXPECT_EQ(AgentFeed::toolText(c.name, input), c.text) << c.name << " " << c.input;
    }
    // Fitting by any measure: whole words while they fit, else the first word's characters.
    auto upTo = [](std::size_t n) { return [n](std::string_view s) { return s.size() <= n; }; };
    // The measure is passed in as a predicate on the candidate text. The whole string has 14
    // characters, so a limit of 13 drops MODE and leaves the nine of EXIT PLAN.
    EXPECT_EQ(AgentFeed::fitWords("EXIT PLAN MODE", upTo(14)), "EXIT PLAN MODE");
    EXPECT_EQ(AgentFeed::fitWords("EXIT PLAN MODE", upTo(13)), "EXIT PLAN");
    EXPECT_EQ(AgentFeed::fitWords("EXIT PLAN MODE", upTo(3)), "EXI");
    // One character is kept even when the measure accepts nothing, so a tag never comes out empty.
    EXPECT_EQ(AgentFeed::fitWords("EXIT", upTo(0)), "E");
}

TEST(AgentFeed, Summaries) {
    // A blank description on Bash does not hand over to the command: the case with "ls" still
    // gives "shell". A value of the wrong type counts as missing, as with the file_path of 7. For
    // codex items, file changes may be a list of objects or an object keyed by path. Server and
    // tool are joined when the name is the MCP item type or equals the tool; "search" with tool
    // "other" keeps its own name.
    struct Case {
        const char* name;
        const char* input;
        const char* summary;
    } cases[] = {
        {"Read", R"({"file_path":"/Users/dev/atlas/src/main.c"})", "main.c"},
        {"Read", R"({})", "Read"},
        {"Write", R"({"file_path":7})", "Write"},
        {"Bash", R"({"description":"   ","command":"ls"})", "shell"},
        {"Bash", R"({"command":"\n  make all  \nmore"})", "make all"},
        {"Bash", R"({"description":"Build it","command":"make"})", "Build it"},
        {"Bash", R"({})", "shell"},
        {"Grep", R"({"pattern":"a b"})", "a b"},
        {"WebFetch", R"({})", "fetch"},
        {"WebSearch", R"({"query":"icu regex"})", "icu regex"},
        {"Task", R"({})", "subagent"},
        {"Agent", R"({"description":"Scout the repo\nsecond"})", "Scout the repo"},
        {"mcp__notes__search", R"({"query":"open items"})", "notes search \u00B7 open items"},
        {"mcp__notes__search_all", R"({"id":3,"path":"/a/b"})", "notes search all \u00B7 /a/b"},
        {"mcp__notes__x", R"({})", "notes x"},
        {"Inspect", R"({"a":1})", "Inspect"},
        // codex tool items, under the app server's names and the exec output's
        {"commandExecution", R"({"command":"/bin/bash -lc 'rm -rf /tmp/foo'","cwd":"/w"})", "/bin/bash -lc 'rm -rf /tmp/foo'"},
        {"command_execution", R"({"command":"make test\nmore","aggregated_output":""})", "make test"},
        {"commandExecution", R"({"command":["git","status"]})", "git status"},
        {"commandExecution", R"({"cwd":"/w"})", "commandExecution"},
        {"fileChange", R"({"changes":[{"path":"src/a.c","kind":"update"},{"path":"b.h"}]})", "src/a.c, b.h"},
        {"file_change", R"({"changes":[{"path":"/w/x.rs","kind":"add"}],"status":"completed"})", "/w/x.rs"},
        {"fileChange", R"({"changes":{"src/m.c":{"update":{}}}})", "src/m.c"},
        {"fileChange", R"({"changes":[]})", "fileChange"},
        {"create_issue", R"({"server":"gh","tool":"create_issue","arguments":{"title":"x"}})", "gh \u00B7 create_issue"},
        {"mcpToolCall", R"({"server":"gh","tool":7})", "gh"},
        {"mcp_tool_call", R"({"server":"docs","tool":"search","status":"completed"})", "docs \u00B7 search"},
        {"search", R"({"server":"docs","tool":"other"})", "search"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentFeed::summary(c.name, Json::parse(c.input)), c.summary) << c.input;
    std::string longValue(70, 'q');
    // The value is limited to 60 characters including the ellipsis, so 70 become 59 and the mark.
    // The "a b" prefix is not counted in that.
    EXPECT_EQ(AgentFeed::summary("mcp__a__b", Json{{"url", longValue}}), "a b \u00B7 " + std::string(59, 'q') + "\u2026");
}

TEST(AgentFeed, FirstLineCutsAtOneHundredSixtyCharacters) {
    EXPECT_EQ(AgentFeed::firstLine(std::nullopt), std::nullopt);
    // Leading line breaks are skipped, but the first line with any characters is the one chosen.
    // If it holds just spaces the answer is nothing, and the search does not go on to "next".
    // U+2028 ends a line as a newline does, which is why "world" is left out.
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\n\n")), std::nullopt);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("   \nnext")), std::nullopt);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\r\n  hello \u2028world")), "hello");
    // 160 is the longest text left alone. A longer one is cut to 159 characters plus the ellipsis,
    // so the result is again 160.
    std::string exact(160, 'x'), over(200, 'y');
    EXPECT_EQ(AgentFeed::firstLine(std::string_view(exact)), exact);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view(over)), std::string(159, 'y') + "\u2026");
    // Characters, not bytes: 161 accented letters are cut too.
    std::string accents;
    // Each letter is an e followed by a combining accent: two code points and three bytes, but one
    // character to the reader. Cutting by code points could part a letter from its accent.
    for (int i = 0; i < 161; ++i) accents += "e\u0301";
    auto cut = AgentFeed::firstLine(std::string_view(accents));
    ASSERT_TRUE(cut);
    // 159 letters of three bytes each, plus the three bytes of the ellipsis in UTF-8, make 480.
    EXPECT_EQ(cut->size(), 159u * 3 + 3);
}

TEST(AgentFeed, EntriesFromATranscript) {
    // The 80 is the most entries wanted, well above the seven expected here, so nothing is left
    // out for lack of room.
    auto feed = AgentFeed::entriesFromJSONL(test::fixture("feed.jsonl"), 80);
    EXPECT_EQ(feed.title, "Second title");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"HAIL", "Fix the build"},
        {"SAYS", "Looking at it."},
        {"READ", "main.c"},
        {"TOOL", "TOOL"},
        {"FAULT", "tool error"},
        {"FAULT", "Exit code 2"},
        {"HAIL", "a typed block"},
    };
    EXPECT_EQ(tagged(feed), expected);
    EXPECT_EQ(feed.entries[0].at, test::at("2025-06-01T12:00:00.100Z"));
    EXPECT_EQ(feed.entries[1].at, std::nullopt);  // no fractional seconds

    // The limit applies to entries alone: with 0 the title is still found, so a caller can ask for
    // just the title this way.
    auto limited = AgentFeed::entriesFromJSONL(test::fixture("feed.jsonl"), 0);
    EXPECT_TRUE(limited.entries.empty());
    EXPECT_EQ(limited.title, "Second title");
    EXPECT_EQ(AgentFeed::entriesFromJSONL(test::fixture("feed.jsonl"), 2).entries.size(), 2u);
    EXPECT_EQ(AgentFeed::title(AgentStream::rows(test::fixture("feed.jsonl"))), "Second title");
}

// Older CLIs title a session by "summary" rows naming the last message of the conversation they sum
// up; a summary of another session's conversation (one this session went on from) names no row here.
TEST(AgentFeed, TitleFromSummaryRowsOfThisSessionsConversation) {
    const std::string u1 = R"({"type":"user","uuid":"u1","message":{"content":"Fix the parser"}})";
    const std::string a1 = R"({"type":"assistant","uuid":"a1","message":{"content":[{"type":"text","text":"On it."}]}})";
    // The JSON is put together without escaping, so the text and the leaf must hold no quotes or
    // backslashes.
    auto summary = [](const std::string& text, const std::string& leaf) {
        return R"({"type":"summary","summary":")" + text + R"(","leafUuid":")" + leaf + R"("})";
    };
    const std::string aiTitle = R"({"type":"ai-title","aiTitle":"Parser fix"})";
    // Among titles that count, the last in row order wins, whichever kind it is: the fifth case
    // ends in the ai-title and the sixth, with the order turned round, in the summary. A summary
    // may stand before the message it names, so it cannot be judged until the later rows are
    // known. One whose text is not a string, or that has no leaf, is passed over.
    struct Case {
        std::vector<std::string> lines;
        std::optional<std::string> title;
    } cases[] = {
        {{summary("Parser rework", "a1"), u1, a1}, "Parser rework"},
        {{summary("Login page", "elsewhere"), u1, a1}, std::nullopt},
        {{summary("Login page", "elsewhere"), summary("Parser rework", "u1"), summary("Older", "zz"), u1, a1}, "Parser rework"},
        {{summary("First", "u1"), u1, a1, summary("Second", "a1")}, "Second"},
        {{summary("Parser rework", "a1"), aiTitle, u1, a1}, "Parser fix"},
        {{aiTitle, u1, a1, summary("Parser rework", "a1")}, "Parser rework"},
        {{R"({"type":"summary","summary":7,"leafUuid":"a1"})", R"({"type":"summary","summary":"x"})", u1, a1}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::string jsonl;
        for (const auto& line : c.lines) jsonl += line + "\n";
        EXPECT_EQ(AgentFeed::title(AgentStream::rows(jsonl)), c.title) << jsonl;
        // The feed must give the same title as title() does, even when it is asked for no entries.
        EXPECT_EQ(AgentFeed::entriesFromJSONL(jsonl, 0).title, c.title) << jsonl;
        // Read as a head and a tail that meet anywhere, or overlap, the rows title the session alike.
        const auto rows = AgentStream::rows(jsonl);
        // Running from 0 up to and including rows.size() covers an empty head and an empty tail as
        // well.
        for (size_t cut = 0; cut <= rows.size(); ++cut)
            for (size_t overlap : {0, 1}) {
                const std::vector<TranscriptRow> head(rows.begin(), rows.begin() + long(cut));
                // An overlap of 1 puts the row before the cut in both ends: with three rows cut at
                // 2, the head is rows 0 and 1 and the tail rows 1 and 2. At cut 0 there is no row
                // to share, and the check keeps the unsigned subtraction from wrapping.
                const std::vector<TranscriptRow> tail(rows.begin() + long(cut >= overlap ? cut - overlap : 0), rows.end());
                EXPECT_EQ(AgentFeed::title(head, tail), c.title) << "cut at " << cut << "+" << overlap << ": " << jsonl;
            }
    }
}

// A long transcript is read at its two ends only: the summary at its top titles it when its leaf is
// a message of either end; what lies between is never read.
TEST(AgentFeed, TitleFromTheHeadOfALongTranscript) {
    // Builds a user row whose text does not matter; what counts is the uuid, which a summary's
    // leaf can name.
    auto message = [](const std::string& uuid) { return R"({"type":"user","uuid":")" + uuid + R"(","message":{"content":"go on"}})"; };
    auto summary = [](const std::string& text, const std::string& leaf) {
        return R"({"type":"summary","summary":")" + text + R"(","leafUuid":")" + leaf + R"("})";
    };
    const std::string aiTitle = R"({"type":"ai-title","aiTitle":"Parser fix"})";
    // The leaf may lie in either end: u2 is in the head and u901 in the tail, and both let the
    // head's summary through. Row order still decides across the gap, so a title in the tail beats
    // one in the head. A summary in the tail may also name a message of the head, as "Later" does
    // with u1.
    struct Case {
        std::vector<std::string> head, tail;
        std::optional<std::string> title;
    } cases[] = {
        {{summary("Parser rework", "u2"), message("u1"), message("u2")}, {message("u900"), message("u901")}, "Parser rework"},
        {{summary("Parser rework", "u901"), message("u1")}, {message("u900"), message("u901")}, "Parser rework"},
        {{summary("Login page", "elsewhere"), message("u1")}, {message("u900")}, std::nullopt},
        {{summary("Login page", "elsewhere"), summary("Parser rework", "u1"), message("u1")}, {message("u900")}, "Parser rework"},
        {{summary("Parser rework", "u1"), message("u1")}, {aiTitle, message("u900")}, "Parser fix"},
        {{aiTitle, message("u1")}, {summary("Later", "u1"), message("u900")}, "Later"},
        {{summary("Parser rework", "u1"), message("u1")}, {}, "Parser rework"},
    };
    // Ends each line with a newline and parses the result, so an empty list becomes an empty
    // transcript.
    auto rows = [](const std::vector<std::string>& lines) {
        std::string jsonl;
        for (const auto& line : lines) jsonl += line + "\n";
        return AgentStream::rows(jsonl);
    };
    for (const auto& c : cases) {
        // Names both ends in a failure message, since several cases share the same titles.
        SCOPED_TRACE(::testing::PrintToString(c.head) + " … " + ::testing::PrintToString(c.tail));
        EXPECT_EQ(AgentFeed::title(rows(c.head), rows(c.tail)), c.title);
    }
    // Shows that the title in the first case really comes from the head: its tail has two messages
    // and neither a summary nor an ai-title.
    EXPECT_EQ(AgentFeed::title(rows(cases[0].tail)), std::nullopt) << "the tail alone holds no title";
}

// The API errors the agent retries on: the latest stands in the feed while it stalls, the next reply
// of the agent takes it away.
TEST(AgentFeed, NewerCliRows) {
    const auto feed = AgentFeed::entriesFromJSONL(test::fixture("newer-cli-rows.jsonl"), 80);
    EXPECT_EQ(feed.title, "Parser rework");
    std::vector<std::pair<std::string, std::string>> expected = {
        {"HAIL", "what's this error?"},
        {"TODO WRITE", "\u25B8 Guard the empty input"},
        {"SAYS", "The parser reads past the end of an empty input."},
        {"EXIT PLAN", "Guard the parser against empty input"},
        {"SEND", "Guard ready for tests"},
        {"TASK", "b7f2c1"},
        {"FAULT", "API ERROR \u00B7 retry 3/10 in 8.3 s \u00B7 Connection error. \u00B7 ECONNREFUSED"},
    };
    // The whole list is compared, so an earlier API error left standing would fail as an extra
    // FAULT. The one that remains joins the retry count, the wait in seconds, the message and the
    // error code.
    EXPECT_EQ(tagged(feed), expected);
    // The error stands last and carries a time of its own.
    EXPECT_EQ(feed.entries.back().at, test::at("2026-05-02T09:00:40.000Z"));
}

TEST(AgentFeed, RowsTheCliWritesItselfAreNoPrompts) {
    auto feed = AgentFeed::entriesFromJSONL(test::fixture("injected-rows.jsonl"), 80);
    std::vector<std::pair<std::string, std::string>> expected = {
        {"HAIL", "Fix the failing build"},
        {"BASH", "Build"},
        {"FAULT", "make: *** [all] Error 2"},
        {"WRITE", "Makefile"},
        {"FAULT", "File has not been read yet. Read it first before writing to it."},
        {"COMPACT", "conversation compacted"},
        {"HAIL", "What is wrong in this screenshot? [Image #1]"},
        {"HAIL", "It shows after the login."},
        {"READ", "shot.png"},
        {"HAIL", "and this one"},
    };
    // A row written by the CLI and taken for a prompt would appear here as an extra HAIL. The
    // exact comparison also guards the other direction, as real prompts with an image marker or a
    // few words must stay.
    EXPECT_EQ(tagged(feed), expected);
}

TEST(AgentFeed, ShownTexts) {
    // The error tags are removed one by one, not as pairs, so the unclosed one before "b" goes
    // too. In the literals, \x1b ends at the bracket because that is no hex digit; a digit or a
    // letter from a to f straight after it would be read as part of the escape.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"<tool_use_error>File has not been read yet.</tool_use_error>", "File has not been read yet."},
        {"Error: <tool_use_error>a</tool_use_error> and <tool_use_error>b", "Error: a and b"},
        {"\x1b[31mfailed\x1b[0m: <tool_use_error>x</tool_use_error>", "failed: x"},
        {"no markup", "no markup"},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentFeed::shown(c.text), c.shown) << c.text;
    // Colour codes have to go before trimming: the two spaces stand behind the escape sequence and
    // become leading spaces once it is removed.
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\x1b[2m  dim first\x1b[0m\nsecond")), "dim first");
}

TEST(AgentFeed, PendingToolUse) {
    // Calls and results are matched by id: ra closes A and rb closes B. Only b has a timestamp,
    // which the comparison of the whole Entry below relies on.
    const std::string a = R"({"message":{"content":[{"type":"tool_use","id":"A","name":"Read","input":{"file_path":"/x/a.c"}}]}})";
    const std::string ra = R"({"message":{"content":[{"type":"tool_result","tool_use_id":"A"}]}})";
    const std::string b = R"({"timestamp":"2025-06-01T12:00:00.500Z","message":{"content":[{"type":"tool_use","id":"B","name":"Bash","input":{"command":"make"}}]}})";
    const std::string rb = R"({"message":{"content":[{"type":"tool_result","tool_use_id":"B"}]}})";
    const std::string q = R"({"message":{"content":[{"type":"tool_use","id":"Q","name":"AskUserQuestion","input":{"questions":[{"question":"Which branch?"}]}}]}})";
    // A has its result by now, so the call left open is B, although A came first.
    auto pending = AgentFeed::pending(a + "\n" + ra + "\n" + b + "\n");
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, (Entry{test::at("2025-06-01T12:00:00.500Z"), "BASH", "make"}));
    // The last line has no newline after it and must still be read, or B would seem to be waiting.
    EXPECT_EQ(AgentFeed::pending(a + "\n" + ra + "\n" + b + "\n" + rb), std::nullopt);
    // A question to the user is shown by its own wording, under the tag ASK.
    EXPECT_EQ(AgentFeed::pending(q)->text, "Which branch?");
    EXPECT_EQ(AgentFeed::pending(q)->tag, "ASK");
    // A result before its tool use does not close it; broken lines are passed over.
    EXPECT_EQ(AgentFeed::pending(ra + "\n" + a)->text, "a.c");
    // The line contains the word tool_use but does not parse as JSON, so finding the word in the
    // text is not enough to report a call.
    EXPECT_EQ(AgentFeed::pending("{\"tool_use\": broken\n"), std::nullopt);
    EXPECT_EQ(AgentFeed::pending(""), std::nullopt);
}

TEST(AgentFeed, ResultText) {
    // A null pointer stands for a result without content and gives no text.
    EXPECT_EQ(AgentFeed::resultText(nullptr), std::nullopt);
    Json s = "plain";
    EXPECT_EQ(AgentFeed::resultText(&s), "plain");
    // The first element that has text is used: the image is skipped, and "second" is not joined
    // on.
    Json list = Json::parse(R"([{"type":"image"},{"text":"first"},{"text":"second"}])");
    EXPECT_EQ(AgentFeed::resultText(&list), "first");
    // One element that is not an object spoils the whole list, even though a usable text stands
    // before it.
    Json mixed = Json::parse(R"([{"text":"x"}, 3])");
    EXPECT_EQ(AgentFeed::resultText(&mixed), std::nullopt);
}

}  // namespace
}  // namespace vorn
