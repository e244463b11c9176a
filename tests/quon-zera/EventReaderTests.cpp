/*
 * Checks that a line of record text becomes the right typed event, or is refused with an error
 * naming the offending part. Raw lines built by `line` and `with_usage` go through
 * `parse_record_entry`, and the result is compared with an expected event or a word in the error.
 * Further tests cover the envelope around the event, the nesting limit, and a round trip in which
 * `write_record_entry` and `write_json` produce the line that is read again. The tests share only
 * constants, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "quon-zera/JsonWriter.h"
#include "quon-zera/RecordEntry.h"

namespace {

using namespace quon;
using nlohmann::json;

// Lines are written without the envelope here; `line` adds "v":2 (and `ts`/`session_id` when asked).
std::string line(std::string_view fields) { return "{\"v\":2," + std::string(fields) + "}"; }

// The five counts all differ, so a reader that mixed up two fields would give a value unequal to
// `kUsageValue`.
constexpr const char* kUsage =
    R"({"input_tokens":1,"output_tokens":2,"cache_read_input_tokens":3,"cache_creation_input_tokens":4,"reasoning_output_tokens":5})";
// Filled by position, so the numbers must be kept in step with `kUsage` when either the text or
// the members of `Usage` change.
const Usage kUsageValue{1, 2, 3, 4, 5};

// The usage object is pasted straight between the two parts, so `before` must end with its key and
// colon, as in `"usage":`, and a non-empty `after` must begin with a comma. Otherwise the line is
// not valid JSON and a rejection case could pass for the wrong reason.
std::string with_usage(std::string_view before, std::string_view after = "") {
    return line(std::string(before) + kUsage + std::string(after));
}

struct Accepted {
    std::string line;
    AgentEvent event;
};

// `type` may be a name or a number (1 gives `UserMessage`, 23 gives `Error`). `tier` and `stop`
// may be a string or an object with one key, as in `{"destructive":{}}` or `{"cancelled":null}`.
TEST(EventReader, ReadsEventsByTheirFieldRules) {
    // Several numbers sit at the top of their range: 255 for `percent`, 4294967295 for
    // `total_turns`, 18446744073709551615 for `processed`; the rejection table holds the next
    // value up for each. `-0` is read as 0 in an unsigned field, and 3 is accepted where a double
    // is kept. Unknown members are skipped, also inside `call` and `output`. With `"k"` given
    // twice in `args` the last value, 0, wins, although a repeated field of the event itself is
    // refused.
    const Accepted cases[] = {
        // Defaults, optional fields and nulls.
        {line(R"("type":"session_start")"), SessionStart{}},
        {line(R"("type":"session_start","cwd":"/w","parent_session_id":null,"drane_version":"1","stale_against":"s")"),
         SessionStart{"/w", std::nullopt, "1", std::string("s")}},
        {line(R"("type":1,"content":"hi")"), UserMessage{"hi"}},
        {line(R"("type":23,"message":"m")"), Error{"m"}},
        {line(R"("type":"user_message","content":"hi","extra":[1,{"deep":true}],"source":"claude","seq":3,"pending":{"kind":"question"})"),
         UserMessage{"hi"}},
        {line(R"("type":"scope_proposed","surface":[])"), ScopeProposed{}},
        {line(R"("type":"scope_proposed","surface":["a","b"])"), ScopeProposed{{"a", "b"}}},
        {line(R"("type":"context_notice","percent":255,"threshold":0)"), ContextNotice{255, 0}},
        {line(R"("type":"context_truncated","processed":18446744073709551615,"previous":-0)"),
         ContextTruncated{18446744073709551615ull, 0}},
        {line(R"("type":"spend_notice","session_usd":3,"limit_usd":null,"limit_reached":false)"), SpendNotice{3.0, std::nullopt, false}},
        {line(R"("type":"spend_notice","session_usd":-1.5e2,"limit_reached":true)"), SpendNotice{-150.0, std::nullopt, true}},
        {line(R"("type":"spend_notice","session_usd":0.5,"limit_usd":10,"limit_reached":true)"), SpendNotice{0.5, 10.0, true}},
        {line(R"("type":"structured_output","json":"{\"a\":1}")"), StructuredOutput{R"({"a":1})"}},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"Bash","args":null,"x":1},"in_scope":true,"tier":"net")"),
         ToolCallProposed{ToolCall{"c", "Bash", nullptr}, true, ToolTier::net}},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"n","args":{"k":[1,2.5,"s"],"k":0}},"in_scope":false,"tier":{"destructive":{}})"),
         ToolCallProposed{ToolCall{"c", "n", json{{"k", 0}}}, false, ToolTier::destructive}},
        {line(R"("type":"tool_result","id":"c","output":{"content":"o","is_error":false},"duration_ms":0)"),
         ToolResult{"c", "", ToolOutput{"o", false, std::nullopt, std::nullopt}, 0}},
        {line(R"("type":"tool_result","id":"c","tool":"Read","output":{"content":"","is_error":true,"locator":"/a","spillover":null,"other":1},"duration_ms":7)"),
         ToolResult{"c", "Read", ToolOutput{"", true, quon::FilePath{"/a"}, std::nullopt}, 7}},
        {line(R"("type":"permission_prompt_response","id":"c","response":"deny")"),
         PermissionPromptResponse{"c", "deny", std::nullopt}},
        {with_usage(R"("type":"turn_complete","stop":"end_turn","usage":)"),
         TurnComplete{StopReason::end_turn, kUsageValue, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {with_usage(R"("type":"turn_complete","stop":{"cancelled":null},"cost_usd":3,"usage":)"),
         TurnComplete{StopReason::cancelled, kUsageValue, "", "", std::nullopt, 3.0, std::nullopt, std::nullopt}},
        {with_usage(R"("type":"turn_complete","stop":"max_tokens","cost_usd":null,"model":"m","usage":)", R"(,"auth":"subscription")"),
         TurnComplete{StopReason::max_tokens, kUsageValue, "m", "", std::nullopt, std::nullopt, std::nullopt, std::string("subscription")}},
        {with_usage(R"("type":"session_end","stop":"stop","total_turns":4294967295,"total_usage":)"),
         SessionEnd{StopReason::stop, 4294967295u, kUsageValue}},
        {line(R"("type":"budget_exhausted","reason":"r","turns":0,"elapsed_ms":18446744073709551615)"),
         BudgetExhausted{"r", 0, 18446744073709551615ull}},
        {line(R"("type":"sandbox_posture","impl":"i","enforcing":true,"egress":"e","write_scope":"w","allow_hosts":[],"seed_hosts":["s"],"configured_host_count":2,"allow_writes":[],"floor_met":true,"sessions_root":"/r","skipped_unconfined":[])"),
         SandboxPosture{"i", true, "e", "w", {}, {"s"}, 2, {}, std::nullopt, true, std::nullopt, {}, "/r"}},
    };
    for (const auto& c : cases) {
        const auto entry = parse_record_entry(c.line);
        // A refused line ends the test, because `entry->event` needs a successful result; a mere
        // mismatch below lets the other cases run.
        ASSERT_TRUE(entry) << c.line << "\n  " << entry.error();
        EXPECT_EQ(entry->event, c.event) << c.line;
        EXPECT_EQ(entry->v, 2u);
    }
}

TEST(EventReader, ReadsTheEnvelope) {
    // Whitespace may surround the object, and `v` may come last, so the reader cannot count on
    // seeing the version first. Version 0 is accepted and stored as it is. Leaving out `ts` and
    // `session_id` gives empty strings.
    auto entry = parse_record_entry(" \n{\"type\":\"error\",\"message\":\"m\",\"v\":0}\t ");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(*entry, (RecordEntry{0, "", "", Error{"m"}}));
    // 4294967295 is the largest 32-bit value; 4294967296 is refused in the table below.
    entry = parse_record_entry(R"({ "v" : 4294967295, "ts" : "t", "session_id" : "s", "type" : "error", "message" : "m" })");
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(*entry, (RecordEntry{4294967295u, "t", "s", Error{"m"}}));
}

// A field at fault is named in backquotes, with a dotted path when nested (`output.is_error`); an
// unknown name or number is looked for as it stood in the line.
struct Rejected {
    std::string line;
    const char* names;  // a word the error must name
};

TEST(EventReader, RejectsLinesThatBreakTheRules) {
    // The case that passes `"v":2` to `line` is a duplicate, because `line` has already written
    // that key. In integer fields the written form counts: `1e2` equals 100 and `2.0` equals 2,
    // yet both are refused. Null is allowed only for some fields: `limit_usd` accepts it above,
    // but `cwd`, `tool` and `session_usd` do not. A new case should break one rule at a time,
    // since a line with two faults may report the other one.
    const Rejected cases[] = {
        // The text and the envelope.
        {"", "JSON"},
        {"[]", "object"},
        {R"({"v":2,"type":"error","message":"m"} x)", "JSON"},
        {R"({"type":"error","message":"m"})", "`v`"},
        {line(R"("message":"m")"), "`type`"},
        {R"({"v":2.0,"type":"error","message":"m"})", "`v`"},
        {R"({"v":-1,"type":"error","message":"m"})", "`v`"},
        {R"({"v":4294967296,"type":"error","message":"m"})", "`v`"},
        {line(R"("ts":1,"type":"error","message":"m")"), "`ts`"},
        {line(R"("session_id":null,"type":"error","message":"m")"), "`session_id`"},
        {line(R"("v":2,"type":"error","message":"m")"), "`v`"},
        {line(R"("type":"error","type":"error","message":"m")"), "`type`"},
        {line(R"("type":"User_message","content":"x")"), "User_message"},
        {line(R"("type":24,"content":"x")"), "24"},
        {line(R"("type":1.0,"content":"x")"), "`type`"},
        // Required fields, types and duplicates.
        {line(R"("type":"user_message")"), "`content`"},
        {line(R"("type":"assistant_text","other":"x")"), "`delta`"},
        {line(R"("type":"assistant_thinking")"), "`delta`"},
        {line(R"("type":"structured_output")"), "`json`"},
        {line(R"("type":"structured_output","json":{"a":1})"), "`json`"},
        {line(R"("type":"user_message","content":"a","content":"b")"), "`content`"},
        {line(R"("type":"user_message","content":null)"), "`content`"},
        {line(R"("type":"scope_proposed","surface":"a")"), "`surface`"},
        {line(R"("type":"scope_proposed","surface":["a",1])"), "`surface`"},
        {line(R"("type":"session_start","cwd":null)"), "`cwd`"},
        {line(R"("type":"context_notice","percent":256,"threshold":1)"), "`percent`"},
        {line(R"("type":"context_notice","percent":-1,"threshold":1)"), "`percent`"},
        {line(R"("type":"context_truncated","processed":-5,"previous":1)"), "`processed`"},
        {line(R"("type":"context_truncated","processed":1.5,"previous":1)"), "`processed`"},
        {line(R"("type":"context_truncated","processed":1e2,"previous":1)"), "`processed`"},
        {line(R"("type":"context_truncated","processed":18446744073709551616,"previous":1)"), "`processed`"},
        {line(R"("type":"spend_notice","session_usd":null,"limit_reached":true)"), "`session_usd`"},
        {line(R"("type":"spend_notice","session_usd":"1","limit_reached":true)"), "`session_usd`"},
        {line(R"("type":"tool_result","id":"c","tool":null,"output":{"content":"","is_error":false},"duration_ms":0)"), "`tool`"},
        {line(R"("type":"tool_result","id":"c","output":{"content":"","is_error":false},"duration_ms":1.5)"), "`duration_ms`"},
        {line(R"("type":"tool_result","id":"c","output":{"content":""},"duration_ms":1)"), "`output.is_error`"},
        {line(R"("type":"tool_result","id":"c","output":{"content":"","is_error":false,"locator":3},"duration_ms":1)"), "`output.locator`"},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"n"},"in_scope":true,"tier":"safe")"), "`call.args`"},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","id":"d","name":"n","args":1},"in_scope":true,"tier":"safe")"), "`call.id`"},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"n","args":1},"in_scope":true,"tier":"Safe")"), "Safe"},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"n","args":1},"in_scope":true,"tier":{"safe":1})"), "`tier`"},
        {line(R"("type":"tool_call_proposed","call":{"id":"c","name":"n","args":1},"in_scope":true,"tier":{"safe":null,"net":null})"), "`tier`"},
        {line(R"("type":"tool_call_proposed","call":"c","in_scope":true,"tier":"safe")"), "`call`"},
        {with_usage(R"("type":"turn_complete","stop":"done","usage":)"), "done"},
        {line(R"("type":"turn_complete","usage":{"input_tokens":1,"output_tokens":2,"cache_read_input_tokens":3,"cache_creation_input_tokens":4},"stop":"stop")"),
         "`usage.reasoning_output_tokens`"},
        {line(R"("type":"turn_complete","model":"m")"), "`stop`"},
        {with_usage(R"("type":"session_end","stop":"stop","total_turns":4294967296,"total_usage":)"), "`total_turns`"},
        {line(R"("type":"budget_exhausted","reason":"r","turns":-1,"elapsed_ms":0)"), "`turns`"},
        {line(R"("type":"sandbox_posture","impl":"i","enforcing":true,"egress":"e","write_scope":"w","allow_hosts":[],"seed_hosts":[],"configured_host_count":2,"allow_writes":[],"floor_met":true,"sessions_root":"/r","skipped_unconfined":null)"),
         "`skipped_unconfined`"},
        // Text that is not well-formed UTF-8.
        {line("\"type\":\"user_message\",\"content\":\"a\xff\""), "UTF-8"},
    };
    for (const auto& c : cases) {
        const auto entry = parse_record_entry(c.line);
        ASSERT_FALSE(entry) << c.line;
        // A substring search leaves the rest of the error's wording free to change.
        EXPECT_NE(entry.error().find(c.names), std::string::npos) << c.line << "\n  error: " << entry.error();
    }
}

TEST(EventReader, RefusesNestingDeeperThanTheLimitWithoutOverflowing) {
    // `depth` levels in all: the line object, the call object, and arrays inside args.
    auto text = [](std::size_t depth) {
        // With a `depth` of 5, three `[` and three `]` follow `args`, and the two objects around
        // them make five levels. `depth` must be at least 2, or the unsigned subtraction wraps.
        // The last `"}"` closes `call`; `line` closes the outer object.
        return line(R"("type":"tool_call_proposed","in_scope":true,"tier":"safe","call":{"id":"c","name":"n","args":)" +
                    std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}");
    };
    EXPECT_TRUE(parse_record_entry(text(kMaxJsonDepth)));
    const auto too_deep = parse_record_entry(text(kMaxJsonDepth + 1));
    ASSERT_FALSE(too_deep);
    // The word shows that the refusal comes from the depth check and not from a malformed text.
    EXPECT_NE(too_deep.error().find("deeper"), std::string::npos) << too_deep.error();
    // The brackets are never closed, so a refusal is due either way; what matters is that the call
    // returns. A reader that recursed once per bracket without stopping at the limit could use up
    // the stack.
    EXPECT_FALSE(parse_record_entry(std::string(1'000'000, '[')));
}

// Writing an entry and reading its line gives the entry back; a non-finite number comes back absent
// where the field is optional and makes the read fail where it is required.
TEST(EventReader, ReadsBackWhatTheWriterWrote) {
    const double inf = std::numeric_limits<double>::infinity();
    // Many values are ones that writing could spoil: quotes, a newline and the byte 1, which JSON
    // does not allow raw in a string, as well as empty strings, and 0.1 and 1e-7, which need
    // enough digits to read back equal.
    const AgentEvent events[] = {
        SessionStart{"/w", std::string("p"), "", std::nullopt},
        UserMessage{"line\nwith \"quotes\" and \x01 control"},
        ScopeProposed{{"a", ""}},
        ScopeApproved{"me"},
        ScopeDenied{"me", "no"},
        AssistantText{"caf\xc3\xa9"},
        AssistantThinking{""},
        ContextTruncated{1, 2},
        ToolResultDropped{3, 4, 5},
        StructuredOutput{"[1]"},
        SpendNotice{0.1, 2.5, true},
        ContextNotice{1, 2},
        SandboxEvent{"k", "d"},
        SandboxPosture{"i", false, "e", "w", {"h"}, {"s"}, 9, {"/a"}, std::string("f"), true, std::string("r"), {"u"}, "/s"},
        ToolCallProposed{ToolCall{"c", "Edit", json{{"x", json::array({1, 2.5, nullptr, "s", false})}}}, true, ToolTier::project_write},
        ToolCallApproved{"c"},
        ToolCallDenied{"c", "why"},
        ToolResult{"c", "t", ToolOutput{"o", true, quon::FilePath{"/l"}, std::nullopt}, 99},
        PermissionPrompt{"c", "p"},
        PermissionPromptResponse{"c", "r", std::string("p")},
        TurnComplete{StopReason::tool_use, kUsageValue, "m", "p", std::string("mr"), 1e-7, std::string("b"), std::string("a")},
        SessionEnd{StopReason::cancelled, 3, kUsageValue},
        BudgetExhausted{"r", 1, 2},
        Error{"e"},
    };
    // A new alternative in `AgentEvent` stops the build here until a sample is added. Only the
    // number is compared, so swapping one sample for a second of another type would compile and
    // leave a type untested.
    static_assert(std::size(events) == std::variant_size_v<AgentEvent>);
    for (const auto& event : events) {
        // `ts` and `session_id` are filled because empty ones would read back the same as absent
        // ones.
        const RecordEntry entry{2, "2026-01-01T00:00:00.000Z", "s", event};
        std::string text;
        ASSERT_TRUE(write_json(*write_record_entry(entry), text));
        const auto back = parse_record_entry(text);
        ASSERT_TRUE(back) << text << "\n  " << back.error();
        EXPECT_EQ(*back, entry) << text;
    }

    std::string text;
    // The write must succeed although JSON has no number for infinity; only the read shows what
    // became of `cost_usd`.
    ASSERT_TRUE(write_json(*write_record_entry(RecordEntry{2, "", "", TurnComplete{StopReason::stop, kUsageValue, "", "", std::nullopt, inf, std::nullopt, std::nullopt}}), text));
    const auto optional_back = parse_record_entry(text);
    ASSERT_TRUE(optional_back) << optional_back.error();
    EXPECT_FALSE(std::get<TurnComplete>(optional_back->event).cost_usd);

    // `text` still holds the previous line; without clearing it, the failed read below might come
    // from leftovers and not from `session_usd`.
    text.clear();
    ASSERT_TRUE(write_json(*write_record_entry(RecordEntry{2, "", "", SpendNotice{inf, std::nullopt, false}}), text));
    EXPECT_FALSE(parse_record_entry(text));
}

}  // namespace
