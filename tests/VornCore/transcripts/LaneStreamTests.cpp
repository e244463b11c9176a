/*
 * Feeds records of a lane to LaneStream one by one and checks the items, the state and the open
 * prompt that result. Records come in either as raw lines or as JSON objects built by record, and
 * each one updates the same lane, so every expectation depends on the records pushed before it.
 * The tests cover sequence numbers, local echoes, collected assistant text, permission prompts,
 * tool results and the end of a turn. One test compares the lane with the transcript view of the
 * same session.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TranscriptFixtures.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/transcripts/LaneStream.h"

namespace vorn {
namespace {

// Writes everything a caller can read from the lane into one text, with "-" for absent values. The
// golden file holds this exact format, so a change here needs a new golden file too.
std::string describe(const LaneStream& lane) {
    std::string out = test::dump(lane.items());
    out += "state=" + lane.state() + " model=" + lane.model().value_or("-") + " cwd=" + lane.cwd().value_or("-") +
           " source=" + lane.source().value_or("-") + " lastSeq=" + std::to_string(lane.lastSeq()) +
           " pending=" + (lane.pending() ? lane.pending()->id : "-") + "\n";
    return out;
}

LaneStream replay(const std::string& lines) {
    LaneStream lane;
    for (std::string_view line : UnicodeText::split(lines, '\n', false)) lane.pushLine(line);
    return lane;
}

// A seq of 0 leaves the key out, which makes a record without a sequence number. The type and the
// time overwrite any given in fields, and the time has the fraction that the lane needs to read
// it.
Json record(int seq, const std::string& type, Json fields = Json::object()) {
    fields["type"] = type;
    if (seq) fields["seq"] = seq;
    fields["ts"] = "2026-05-01T12:34:56.789Z";
    return fields;
}

TEST(LaneStream, RecordedCaptureReplaysToTheGoldenDump) {
    auto lane = replay(test::fixture("lane-capture.jsonl"));
    EXPECT_EQ(describe(lane), test::fixture("lane-capture.golden"));
}

// Four items remain from eight records: 1 to 3 are new, their repeats are dropped, 5 is taken
// although 4 never came, and the late 2 is dropped. A dropped record changes nothing else either,
// so the source stays codex and not grok.
TEST(LaneStream, SequenceNumbersDropRepeatsAndLateRecords) {
    LaneStream lane;
    for (int s : {1, 2, 3}) lane.push(record(s, "error", {{"message", "m" + std::to_string(s)}}));
    for (int s : {1, 2, 3}) lane.push(record(s, "error", {{"message", "again"}}));
    lane.push(record(5, "error", {{"message", "m5"}, {"source", "codex"}}));
    lane.push(record(2, "error", {{"message", "late"}, {"source", "grok"}}));
    EXPECT_EQ(lane.items().size(), 4u);
    EXPECT_EQ(lane.lastSeq(), 5);
    EXPECT_EQ(lane.source(), "codex");
    // Records without seq are never dropped; their ids share the number 0.
    lane.push(record(0, "error", {{"message", "a"}}));
    lane.push(record(0, "error", {{"message", "b"}}));
    EXPECT_EQ(lane.items()[4].id, "x0");
    EXPECT_EQ(lane.items()[5].id, "x0");
    // An error with an empty message adds no item.
    lane.push(record(0, "error", {{"message", ""}}));
    EXPECT_EQ(lane.items().size(), 6u);
}

// An echo shows the prompt before the holder reports it and sets the lane to working. The user
// message with the same text then takes over that item: the id becomes e7, but the time stays the
// one at which it was sent, and no second item appears.
TEST(LaneStream, EchoIsAdoptedByTheHoldersUserMessage) {
    LaneStream lane;
    Date sent = test::at("2026-05-01T12:00:00.250Z");
    lane.echo("hello", sent);
    EXPECT_EQ(lane.items()[0].id, "echo0-" + std::to_string(IsoDate::milliseconds(sent)));
    EXPECT_EQ(lane.state(), "working");
    lane.push(record(7, "user_message", {{"content", "hello"}}));
    ASSERT_EQ(lane.items().size(), 1u);
    EXPECT_EQ(lane.items()[0].id, "e7");
    EXPECT_EQ(lane.items()[0].at, sent);
    // Different text is not matched, so the echo and the message both stay and the count goes from
    // 1 to 3.
    lane.echo("typed", sent);
    lane.push(record(8, "user_message", {{"content", "typed differently"}}));
    EXPECT_EQ(lane.items().size(), 3u);
    lane.push(record(9, "turn_complete", {{"stop", "end_turn"}}));
    // The interrupt marker is no prompt: it adds no item and must not set the idle lane back to
    // working.
    lane.push(record(10, "user_message", {{"content", "[Request interrupted by user for tool use]"}}));
    EXPECT_EQ(lane.state(), "idle");
    EXPECT_EQ(lane.items().size(), 3u);
}

// Deltas join into one item that keeps the id of its first record. The tool call closes that item,
// so the next delta starts a new one after the call instead of growing the text above it.
TEST(LaneStream, AssistantTextCollectsUntilAnotherRecordSplitsIt) {
    LaneStream lane;
    lane.push(record(1, "assistant_text", {{"delta", "a"}}));
    lane.push(record(2, "assistant_text", {{"delta", "b"}}));
    lane.push(record(3, "assistant_text", {{"delta", "c"}}));
    lane.push(record(4, "tool_call_proposed", {{"call", {{"id", "t"}, {"name", "Bash"}, {"args", {{"command", "ls -la"}}}}}}));
    lane.push(record(5, "assistant_text", {{"delta", "d"}}));
    ASSERT_EQ(lane.items().size(), 3u);
    EXPECT_EQ(lane.items()[0].text, "abc");
    EXPECT_EQ(lane.items()[0].id, "e1");
    EXPECT_EQ(lane.items()[2].text, "d");
    // A delta that is not a string is ignored and leaves the collected text alone.
    lane.push(record(6, "assistant_text", {{"delta", 5}}));
    EXPECT_EQ(lane.items()[2].text, "d");
}

TEST(LaneStream, AssistantTextIsClippedLikeEveryItemBody) {
    LaneStream lane;
    std::string whole;
    // Deltas that end between a letter and its combining accent: counting must not split them.
    for (int i = 1; i <= 6000; ++i) {
        // An odd and an even delta together make eight characters, since the accent belongs to the
        // e before it, or 24000 over the whole loop. Clipping while the text grows must give the
        // same result as clipping it once at the end.
        std::string delta = i % 2 ? std::string(5, 'x') + "e" : std::string("\u0301") + "yz";
        whole += delta;
        lane.push(record(i, "assistant_text", {{"delta", delta}}));
    }
    ASSERT_EQ(lane.items().size(), 1u);
    EXPECT_EQ(lane.items()[0].text, AgentStream::clip(whole));
    EXPECT_NE(lane.items()[0].text.find("more characters"), std::string::npos);
}

// The first prompt names a call the lane knows and takes its text from that call. The second names
// an unknown one and falls back to the pattern, and the third has neither and reads "permission".
// Where options are missing, the answers serve as options.
TEST(LaneStream, PermissionPromptsAboutKnownAndUnknownCalls) {
    LaneStream lane;
    lane.push(record(1, "tool_call_proposed", {{"call", {{"id", "t1"}, {"name", "Bash"}, {"args", {{"command", "ls -la"}}}}}}));
    lane.push(record(2, "permission_prompt", {{"id", "t1"}, {"proposed_pattern", "Bash(ls:*)"},
                                              {"pending", {{"kind", "permission"}, {"request_id", "r1"}, {"answers", {"allow", "deny"}}}}}));
    lane.push(record(3, "permission_prompt", {{"id", "zz"}, {"proposed_pattern", "Read(**)"},
                                              {"pending", {{"kind", "permission"}, {"request_id", "r2"}, {"answers", {"y"}}, {"options", {"Yes"}}}}}));
    lane.push(record(4, "permission_prompt", {{"pending", {{"request_id", "r3"}}}}));
    lane.push(record(5, "permission_prompt", {{"id", "t1"}}));  // no pending: nothing
    // One call and three prompts; the record without pending added nothing.
    ASSERT_EQ(lane.items().size(), 4u);
    EXPECT_EQ(lane.items()[1].text, "BASH \u00B7 ls -la");
    EXPECT_EQ(lane.items()[1].options, (std::vector<std::string>{"allow", "deny"}));
    EXPECT_EQ(lane.items()[2].text, "Read(**)");
    EXPECT_EQ(lane.items()[2].options, (std::vector<std::string>{"Yes"}));
    EXPECT_EQ(lane.items()[2].answers, (std::vector<std::string>{"y"}));
    EXPECT_EQ(lane.items()[3].text, "permission");
    EXPECT_EQ(lane.state(), "waiting");
    // Of several open prompts the latest is the pending one, and its id is built from the request
    // id.
    EXPECT_EQ(lane.pending()->id, "permit-r3");
    // An assistant text while a prompt waits keeps the state.
    lane.push(record(6, "assistant_text", {{"delta", "hm"}}));
    EXPECT_EQ(lane.state(), "waiting");
}

// The text is the tool name, split into words and in upper case, followed by the summary of the
// call. The proposed pattern is used only where the summary would merely repeat the tool name, and
// only if the pattern itself tells more than a name, a method or a JSON suggestion.
TEST(LaneStream, CodexApprovalsShowWhatIsToBeApproved) {
    struct Case {
        Json call;
        std::string pattern;
        std::string text;
    } cases[] = {
        // The item's own summary names the command.
        {{{"id", "c1"}, {"name", "commandExecution"}, {"args", {{"command", "/bin/bash -lc 'rm -rf /tmp/foo'"}}}},
         "/bin/bash -lc 'rm -rf /tmp/foo'", "COMMAND EXECUTION \u00B7 /bin/bash -lc 'rm -rf /tmp/foo'"},
        // An item that named no command: the approval's command says what is approved.
        {{{"id", "c2"}, {"name", "commandExecution"}, {"args", {{"status", "inProgress"}}}}, "rm -rf /tmp/foo",
         "COMMAND EXECUTION \u00B7 rm -rf /tmp/foo"},
        // A pattern that is the bare method or the bare name says nothing more.
        {{{"id", "c3"}, {"name", "commandExecution"}, {"args", Json::object()}}, "item/commandExecution/requestApproval",
         "COMMAND EXECUTION \u00B7 commandExecution"},
        {{{"id", "m1"}, {"name", "create_issue"}, {"args", {{"server", "gh"}, {"tool", "create_issue"}}}}, "create_issue",
         "CREATE ISSUE \u00B7 gh \u00B7 create_issue"},
        {{{"id", "f1"}, {"name", "fileChange"}, {"args", {{"changes", {{{"path", "a.c"}}}}}}}, "write a.c",
         "FILE CHANGE \u00B7 a.c"},
        // claude's pattern is a permission suggestion, not a command.
        {{{"id", "t1"}, {"name", "TodoWrite"}, {"args", Json::object()}}, R"({"type":"addRules"})", "TODO WRITE \u00B7 TodoWrite"},
        // A plan to approve shows the plan.
        {{{"id", "p1"}, {"name", "ExitPlanMode"}, {"args", {{"plan", "Guard the parser\n1. Return early"}}}},
         R"({"type":"setMode","mode":"default"})", "EXIT PLAN MODE \u00B7 Guard the parser\n1. Return early"},
    };
    for (const auto& c : cases) {
        LaneStream lane;
        lane.push(record(1, "tool_call_proposed", {{"call", c.call}}));
        // The prompt must carry the id of the call pushed before it; otherwise the lane would
        // treat the call as unknown and show the pattern alone.
        lane.push(record(2, "permission_prompt", {{"id", c.call["id"]}, {"proposed_pattern", c.pattern},
                                                  {"pending", {{"kind", "permission"}, {"request_id", "7"}, {"answers", {"accept"}}}}}));
        ASSERT_EQ(lane.items().size(), 2u);
        EXPECT_EQ(lane.items()[1].text, c.text) << c.call.dump();
    }
}

// A codex approval can come before its item starts (or its start is lost): its parameters still tell
// what kind of call is approved, and the text names it as the started item would.
TEST(LaneStream, CodexApprovalsOfItemsNeverStartedNameTheirKind) {
    // A command or a cwd in the parameters marks a command, a grantRoot a file change. With
    // neither, the method name in the pattern still tells the kind, and the kind then stands alone
    // because the pattern has nothing to add.
    struct Case {
        std::string pattern;
        Json params;
        std::string text;
    } cases[] = {
        {"rm -rf /tmp/foo", {{"itemId", "c9"}, {"command", "rm -rf /tmp/foo"}, {"cwd", "/w"}},
         "COMMAND EXECUTION \u00B7 rm -rf /tmp/foo"},
        {"needs network", {{"itemId", "c9"}, {"reason", "needs network"}, {"cwd", "/w"}},
         "COMMAND EXECUTION \u00B7 needs network"},
        {"write outside the root", {{"itemId", "f9"}, {"reason", "write outside the root"}, {"grantRoot", "/w"}},
         "FILE CHANGE \u00B7 write outside the root"},
        {"item/commandExecution/requestApproval", {{"itemId", "c9"}}, "COMMAND EXECUTION"},
        {"item/fileChange/requestApproval", {{"itemId", "f9"}}, "FILE CHANGE"},
        // Parameters that tell nothing, and claude's suggestions, keep the pattern alone.
        {"do it", {{"itemId", "x9"}, {"reason", "do it"}}, "do it"},
        {R"({"type":"addRules"})", Json::array({{{"type", "addRules"}}}), R"({"type":"addRules"})"},
        {"Bash", Json(), "Bash"},
    };
    for (const auto& c : cases) {
        LaneStream lane;
        Json pending = {{"kind", "permission"}, {"request_id", "7"}, {"answers", {"accept"}}};
        // The parameters travel in the same field as claude's suggestions, so the lane has to tell
        // an object from an array. Null parameters leave the field out for the last case.
        if (!c.params.is_null()) pending["suggestions"] = c.params;
        lane.push(record(1, "permission_prompt", {{"id", "c9"}, {"proposed_pattern", c.pattern}, {"pending", pending}}));
        ASSERT_EQ(lane.items().size(), 1u);
        EXPECT_EQ(lane.items()[0].text, c.text) << c.pattern;
    }
}

// A result fills the detail of the item of its call and adds no item, so four records give two
// items. Colour escapes, the final line feed and the error tags are taken off.
TEST(LaneStream, ToolResultsAreShownWithoutEscapesOrMarkup) {
    LaneStream lane;
    lane.push(record(1, "tool_call_proposed", {{"call", {{"id", "c1"}, {"name", "commandExecution"}, {"args", {{"command", "make"}}}}}}));
    lane.push(record(2, "tool_result", {{"id", "c1"}, {"output", {{"content", "\u001b[31merror\u001b[0m: stop\n"}, {"is_error", true}}}}));
    lane.push(record(3, "tool_call_proposed", {{"call", {{"id", "w1"}, {"name", "Write"}, {"args", {{"file_path", "/a/b.c"}}}}}}));
    lane.push(record(4, "tool_result", {{"id", "w1"}, {"output", {{"content", "<tool_use_error>File has not been read yet.</tool_use_error>"}, {"is_error", true}}}}));
    ASSERT_EQ(lane.items().size(), 2u);
    EXPECT_EQ(lane.items()[0].detail, "error: stop");
    EXPECT_EQ(lane.items()[1].detail, "File has not been read yet.");
}

// The prompts and interruptions one session shows are the same in the transcript view and in the
// lane stream: the claude dialect hands on the cancelled turn and the interrupt marker (the lane
// passes over the marker) and nothing of the rows claude writes itself.
TEST(LaneStream, PromptsAgreeWithTheTranscriptView) {
    // These records have to tell the same session as injected-rows.jsonl; a prompt changed in one
    // must be changed in the other.
    LaneStream lane;
    lane.push(record(1, "user_message", {{"content", "Fix the failing build"}}));
    lane.push(record(2, "turn_complete", {{"stop", "cancelled"}}));
    lane.push(record(3, "user_message", {{"content", "[Request interrupted by user for tool use]"}}));
    lane.push(record(4, "user_message", {{"content", "What is wrong in this screenshot? [Image #1]\nIt shows after the login."}}));
    lane.push(record(5, "user_message", {{"content", "and this one"}}));
    // Prompts and interruptions, in order.
    auto shown = [](const auto& items) {
        std::vector<std::string> out;
        for (const auto& item : items) {
            // The view notes the blanked image of the last prompt under its text.
            if (item.kind == AgentStream::Kind::hail) out.push_back(item.text.substr(0, item.text.find("\n[image omitted]")));
            else if (item.tag == "^C") out.push_back(item.tag + " " + item.text);
        }
        return out;
    };
    EXPECT_EQ(shown(lane.items()), shown(AgentStream::itemsFromJSONL(test::fixture("injected-rows.jsonl"), 100)));
}

TEST(LaneStream, AResultClosesOnlyThePromptOfItsOwnCall) {
    LaneStream lane;
    for (auto [seq, id] : {std::pair{1, "A"}, std::pair{2, "B"}})
        lane.push(record(seq, "tool_call_proposed", {{"call", {{"id", id}, {"name", "Bash"}, {"args", {{"command", id}}}}}}));
    // The two calls are items 0 and 1, so the prompts for A and B become items 2 and 3.
    lane.push(record(3, "permission_prompt", {{"id", "A"}, {"pending", {{"kind", "permission"}, {"request_id", "ra"}}}}));
    lane.push(record(4, "permission_prompt", {{"id", "B"}, {"pending", {{"kind", "permission"}, {"request_id", "rb"}}}}));
    // The result of A shows that its prompt is settled, but B still waits, so the state must not
    // leave waiting yet.
    lane.push(record(5, "tool_result", {{"id", "A"}, {"output", {{"content", "done"}, {"is_error", false}}}}));
    ASSERT_TRUE(lane.pending());
    EXPECT_EQ(lane.pending()->id, "permit-rb");
    EXPECT_EQ(lane.state(), "waiting");
    // The response closes the last open prompt and is kept as its answer. The prompt of A was
    // closed by a result, not a response, and therefore has no answer.
    lane.push(record(6, "permission_prompt_response", {{"id", "B"}, {"response", "allow"}}));
    EXPECT_FALSE(lane.pending());
    EXPECT_EQ(lane.items()[3].answer, "allow");
    EXPECT_EQ(lane.items()[2].answer, std::nullopt);
    EXPECT_EQ(lane.state(), "working");
}

TEST(LaneStream, TurnCompleteStates) {
    LaneStream open;
    open.push(record(1, "permission_prompt", {{"id", "q"}, {"pending", {{"request_id", "r"}}}}));
    // An ordinary end of turn does not close an open prompt: the lane goes on waiting, though the
    // model is taken from the record.
    open.push(record(2, "turn_complete", {{"stop", "end_turn"}, {"model", "m1"}}));
    EXPECT_EQ(open.state(), "waiting");
    EXPECT_EQ(open.model(), "m1");
    // A cancelled turn closes every open prompt, sets the lane to idle and adds an item whose id
    // comes from the seq. The model here is a number and is ignored, so m1 stays.
    open.push(record(3, "turn_complete", {{"stop", "cancelled"}, {"model", 4}}));
    EXPECT_EQ(open.state(), "idle");
    EXPECT_EQ(open.model(), "m1");
    EXPECT_FALSE(open.pending());
    for (const auto& item : open.items()) EXPECT_FALSE(item.open) << item.id;
    EXPECT_EQ(open.items().back().text, "INTERRUPTED \u2014 the turn was cancelled");
    EXPECT_EQ(open.items().back().id, "c3");
}

// A time without a fraction is left empty, but its item is kept. The offset is applied, so
// 12:34:56.5 at +02:00 is 10:34:56.5 in UTC.
TEST(LaneStream, TimesNeedFractionalSeconds) {
    LaneStream lane;
    lane.pushLine(R"({"seq":1,"ts":"2026-05-01T12:34:56Z","type":"error","message":"m"})");
    lane.pushLine(R"({"seq":2,"ts":"2026-05-01T12:34:56.5+02:00","type":"error","message":"m"})");
    EXPECT_EQ(lane.items()[0].at, std::nullopt);
    EXPECT_EQ(lane.items()[1].at, test::at("2026-05-01T10:34:56.500Z"));
}

// Content comes before stdout, and in a content array only a block whose type is text counts, so
// "two" is passed over. An array that is present but empty gives nothing and does not fall back to
// stdout. A null pointer stands for a missing value.
TEST(LaneStream, ResultText) {
    auto text = [](const char* json) {
        Json v = Json::parse(json);
        return LaneStream::resultText(&v);
    };
    EXPECT_EQ(text(R"("plain")"), "plain");
    EXPECT_EQ(text(R"({"content":"c","stdout":"s"})"), "c");
    EXPECT_EQ(text(R"({"content":[{"type":"text","text":"one"},{"text":"two"}]})"), "one");
    EXPECT_EQ(text(R"({"stdout":"s"})"), "s");
    EXPECT_EQ(text(R"({"content":[],"stdout":"s"})"), std::nullopt);
    EXPECT_EQ(text(R"(3)"), std::nullopt);
    EXPECT_EQ(LaneStream::resultText(nullptr), std::nullopt);
}

}  // namespace
}  // namespace vorn
