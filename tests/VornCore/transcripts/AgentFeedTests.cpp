#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/transcripts/TranscriptRows.h"
#include "VornCore/transcripts/AgentFeed.h"

namespace vorn {
namespace {

using AgentFeed::Entry;

std::vector<std::pair<std::string, std::string>> tagged(const AgentFeed::Feed& feed) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : feed.entries) out.emplace_back(e.tag, e.text);
    return out;
}

TEST(AgentFeed, TagWords) {
    std::pair<const char*, const char*> cases[] = {
        {"Bash", "BASH"}, {"Read", "READ"}, {"Edit", "EDIT"}, {"MultiEdit", "EDIT"}, {"NotebookEdit", "EDIT"},
        {"Write", "WRITE"}, {"Grep", "SCAN"}, {"Glob", "SCAN"}, {"WebFetch", "NET"}, {"WebSearch", "NET"},
        {"Agent", "CREW"}, {"Task", "CREW"}, {"mcp__notes__search", "LINK"}, {"Inspect", "INSPEC"},
        {"todo", "TODO"}, {"bash", "BASH"},
    };
    for (auto [name, tag] : cases) EXPECT_EQ(AgentFeed::tag(name), tag) << name;
}

TEST(AgentFeed, Summaries) {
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
    EXPECT_EQ(AgentFeed::summary("mcp__a__b", Json{{"url", longValue}}), "a b \u00B7 " + std::string(59, 'q') + "\u2026");
}

TEST(AgentFeed, FirstLineCutsAtOneHundredSixtyCharacters) {
    EXPECT_EQ(AgentFeed::firstLine(std::nullopt), std::nullopt);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\n\n")), std::nullopt);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("   \nnext")), std::nullopt);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\r\n  hello \u2028world")), "hello");
    std::string exact(160, 'x'), over(200, 'y');
    EXPECT_EQ(AgentFeed::firstLine(std::string_view(exact)), exact);
    EXPECT_EQ(AgentFeed::firstLine(std::string_view(over)), std::string(159, 'y') + "\u2026");
    // Characters, not bytes: 161 accented letters are cut too.
    std::string accents;
    for (int i = 0; i < 161; ++i) accents += "e\u0301";
    auto cut = AgentFeed::firstLine(std::string_view(accents));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 159u * 3 + 3);
}

TEST(AgentFeed, EntriesFromATranscript) {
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

    auto limited = AgentFeed::entriesFromJSONL(test::fixture("feed.jsonl"), 0);
    EXPECT_TRUE(limited.entries.empty());
    EXPECT_EQ(limited.title, "Second title");
    EXPECT_EQ(AgentFeed::entriesFromJSONL(test::fixture("feed.jsonl"), 2).entries.size(), 2u);
    EXPECT_EQ(AgentFeed::title(AgentStream::rows(test::fixture("feed.jsonl"))), "Second title");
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
    EXPECT_EQ(tagged(feed), expected);
}

TEST(AgentFeed, ShownTexts) {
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
    EXPECT_EQ(AgentFeed::firstLine(std::string_view("\x1b[2m  dim first\x1b[0m\nsecond")), "dim first");
}

TEST(AgentFeed, PendingToolUse) {
    const std::string a = R"({"message":{"content":[{"type":"tool_use","id":"A","name":"Read","input":{"file_path":"/x/a.c"}}]}})";
    const std::string ra = R"({"message":{"content":[{"type":"tool_result","tool_use_id":"A"}]}})";
    const std::string b = R"({"timestamp":"2025-06-01T12:00:00.500Z","message":{"content":[{"type":"tool_use","id":"B","name":"Bash","input":{"command":"make"}}]}})";
    const std::string rb = R"({"message":{"content":[{"type":"tool_result","tool_use_id":"B"}]}})";
    const std::string q = R"({"message":{"content":[{"type":"tool_use","id":"Q","name":"AskUserQuestion","input":{"questions":[{"question":"Which branch?"}]}}]}})";
    auto pending = AgentFeed::pending(a + "\n" + ra + "\n" + b + "\n");
    ASSERT_TRUE(pending);
    EXPECT_EQ(*pending, (Entry{test::at("2025-06-01T12:00:00.500Z"), "BASH", "make"}));
    EXPECT_EQ(AgentFeed::pending(a + "\n" + ra + "\n" + b + "\n" + rb), std::nullopt);
    EXPECT_EQ(AgentFeed::pending(q)->text, "Which branch?");
    EXPECT_EQ(AgentFeed::pending(q)->tag, "ASK");
    // A result before its tool use does not close it; broken lines are passed over.
    EXPECT_EQ(AgentFeed::pending(ra + "\n" + a)->text, "a.c");
    EXPECT_EQ(AgentFeed::pending("{\"tool_use\": broken\n"), std::nullopt);
    EXPECT_EQ(AgentFeed::pending(""), std::nullopt);
}

TEST(AgentFeed, ResultText) {
    EXPECT_EQ(AgentFeed::resultText(nullptr), std::nullopt);
    Json s = "plain";
    EXPECT_EQ(AgentFeed::resultText(&s), "plain");
    Json list = Json::parse(R"([{"type":"image"},{"text":"first"},{"text":"second"}])");
    EXPECT_EQ(AgentFeed::resultText(&list), "first");
    Json mixed = Json::parse(R"([{"text":"x"}, 3])");
    EXPECT_EQ(AgentFeed::resultText(&mixed), std::nullopt);
}

}  // namespace
}  // namespace vorn
