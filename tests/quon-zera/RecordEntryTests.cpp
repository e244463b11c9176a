/*
 * Checks how agent events become record entries and how entries become the JSON lines of a lane.
 * The table tests wrap an event with entry_of, which fixes the version, time and session, and
 * compare the text from text_of exactly. write_record_entry yields just the entry's own keys and
 * may fail, while write_event_line adds the keys from LaneKeys and still returns a line when the
 * entry cannot be written exactly, marking it lossy. The last two tests put the same entry through
 * both writers to show that difference, then parse the lossy line back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quon-zera/EventLine.h"
#include "quon-zera/JsonWriter.h"
#include "quon-zera/RecordEntry.h"

namespace {

using namespace quon;
using nlohmann::json;

// A failed write records the error and yields an empty string, so the caller's comparison fails as
// well and a table loop can go on to its next case.
std::string text_of(const RecordEntry& entry) {
    const auto object = write_record_entry(entry);
    EXPECT_TRUE(object) << (object ? "" : object.error());
    std::string text;
    if (object) {
        EXPECT_TRUE(write_json(*object, text));
    }
    return text;
}

// The short stamps "T" and "S" are written as they are, so the expected texts stay independent of
// the clock and of timestamp formatting.
RecordEntry entry_of(AgentEvent event) { return RecordEntry{2, "T", "S", std::move(event)}; }

// Five consecutive numbers give each counter its own value, so two swapped counters would change
// the text. With a base of 1, input is 1, output 2, cache read 3, cache creation 4 and reasoning
// 5.
Usage usage(std::uint64_t base) { return Usage{base, base + 1, base + 2, base + 3, base + 4}; }

// The keys are in sorted order, not in the order of the struct's members, which is why the values
// read 4, 3, 1, 2, 5.
constexpr const char* kUsageText =
    R"({"cache_creation_input_tokens":4,"cache_read_input_tokens":3,"input_tokens":1,"output_tokens":2,"reasoning_output_tokens":5})";

TEST(RecordEntry, FormatsTimestamps) {
    struct Case {
        std::int64_t seconds;
        std::uint32_t milliseconds;
        const char* text;
    };
    // Milliseconds count forward from the given second, even before 1970: second -1 with 999 is
    // one millisecond before the epoch. A count of 1000 is held at 999 and does not carry into the
    // seconds. Years have at least four digits, grow to five after 9999, and take a minus sign
    // before year 0000. The stamp for -0001 lies 31536000 seconds, or 365 days, before the one for
    // 0000.
    const Case cases[] = {
        {0, 0, "1970-01-01T00:00:00.000Z"},
        {951782400, 5, "2000-02-29T00:00:00.005Z"},
        {-1, 999, "1969-12-31T23:59:59.999Z"},
        {1767225600, 123, "2026-01-01T00:00:00.123Z"},
        {253402300799, 0, "9999-12-31T23:59:59.000Z"},
        {253402300800, 0, "10000-01-01T00:00:00.000Z"},
        {-62135596800, 0, "0001-01-01T00:00:00.000Z"},
        {-62167219200, 0, "0000-01-01T00:00:00.000Z"},
        {-62198755200, 0, "-0001-01-01T00:00:00.000Z"},
        {1, 1000, "1970-01-01T00:00:01.999Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_timestamp(c.seconds, c.milliseconds), c.text) << c.seconds;
    // The extremes of the input range neither overflow nor crash.
    EXPECT_FALSE(format_timestamp(std::numeric_limits<std::int64_t>::min(), 0).empty());
    EXPECT_FALSE(format_timestamp(std::numeric_limits<std::int64_t>::max(), 999).empty());
}

TEST(RecordEntry, NewEntryCarriesVersionAndStamp) {
    // A timestamp passed by the caller is kept word for word.
    const auto given = new_record_entry("4f2a9c01", std::string("2026-01-01T00:00:00.123Z"), UserMessage{"hello"});
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(given, (RecordEntry{2, "2026-01-01T00:00:00.123Z", "4f2a9c01", UserMessage{"hello"}}));
    // Without a timestamp the entry is stamped with the current time, so the checks below look at
    // its shape and not at an exact value.
    const auto now = new_record_entry("s", std::nullopt, Error{"x"});
    // An assertion that stops the test is needed here, because the next lines index into the
    // string. The 24 characters are those of 2026-01-01T00:00:00.123Z.
    ASSERT_EQ(now.ts.size(), 24u);
    EXPECT_EQ(now.ts[10], 'T');
    EXPECT_EQ(now.ts.back(), 'Z');
    // Text comparison works as a date comparison here because the year comes first with four
    // digits.
    EXPECT_GE(now.ts, "2026");
}

TEST(RecordEntry, WritesTheLaneLineExample) {
    const auto entry = new_record_entry("4f2a9c01", std::string("2026-01-01T00:00:00.123Z"), UserMessage{"hello"});
    // The lane keys seq and source are merged into the entry's own object and sorted among its
    // keys, not put in front or in a wrapper. With no pending prompt the key is left out entirely.
    const EventLine line = write_event_line(entry, LaneKeys{"claude", std::nullopt, 1});
    EXPECT_EQ(line.text,
              R"({"content":"hello","seq":1,"session_id":"4f2a9c01","source":"claude","ts":"2026-01-01T00:00:00.123Z","type":"user_message","v":2})");
    EXPECT_FALSE(line.lossy);
}

TEST(RecordEntry, WritesPendingPromptKeys) {
    // The empty options and the null suggestions are left out of the written object.
    PendingPrompt pending{PendingKind::permission, "r1", {"yes", "no"}, {}, nullptr};
    auto line = write_event_line(entry_of(PermissionPrompt{"c1", "Bash(ls:*)"}), LaneKeys{"claude", pending, 7});
    // The J delimiter is needed because the pattern Bash(ls:*) is followed by a quote, and that
    // pair of characters would end a plain raw string.
    EXPECT_EQ(line.text,
              R"J({"id":"c1","pending":{"answers":["yes","no"],"kind":"permission","request_id":"r1"},"proposed_pattern":"Bash(ls:*)","seq":7,"session_id":"S","source":"claude","ts":"T","type":"permission_prompt","v":2})J");
    // The opposite case: empty answers are still written as [], and options and suggestions appear
    // because they hold something. The suggestions come out with sorted keys, and 2.0 keeps its
    // fraction.
    pending = PendingPrompt{PendingKind::question, "q", {}, {"a", "b"}, json{{"z", 1}, {"a", 2.0}}};
    line = write_event_line(entry_of(Error{"e"}), LaneKeys{"drane", pending, 2});
    EXPECT_EQ(line.text,
              R"({"message":"e","pending":{"answers":[],"kind":"question","options":["a","b"],"request_id":"q","suggestions":{"a":2.0,"z":1}},"seq":2,"session_id":"S","source":"drane","ts":"T","type":"error","v":2})");
}

TEST(RecordEntry, WritesFieldsByTheirRules) {
    const double nan = std::nan("");
    struct Case {
        AgentEvent event;
        std::string text;
    };
    // Absent values follow two rules, depending on the field. Some keys disappear, such as
    // parent_session_id, model_requested and an empty drane_version. Others stay as null, such as
    // limit_usd, locator, spillover and pattern. Empty text in cwd, model or tool is kept. An
    // absent cost_usd is left out, but a NaN cost is present and is written as null. Numbers at
    // the top of their range, such as 255, 4294967295 and 18446744073709551615, must come out
    // unchanged.
    const Case cases[] = {
        {SessionStart{"/w", std::nullopt, "", std::nullopt},
         R"({"cwd":"/w","session_id":"S","ts":"T","type":"session_start","v":2})"},
        {SessionStart{"", std::string("p"), "1.2", std::string("x")},
         R"({"cwd":"","drane_version":"1.2","parent_session_id":"p","session_id":"S","stale_against":"x","ts":"T","type":"session_start","v":2})"},
        {ScopeProposed{{}}, R"({"session_id":"S","surface":[],"ts":"T","type":"scope_proposed","v":2})"},
        {SpendNotice{1.5, std::nullopt, false},
         R"({"limit_reached":false,"limit_usd":null,"session_id":"S","session_usd":1.5,"ts":"T","type":"spend_notice","v":2})"},
        {SpendNotice{nan, nan, true},
         R"({"limit_reached":true,"limit_usd":null,"session_id":"S","session_usd":null,"ts":"T","type":"spend_notice","v":2})"},
        {ContextNotice{255, 80}, R"({"percent":255,"session_id":"S","threshold":80,"ts":"T","type":"context_notice","v":2})"},
        {ToolCallProposed{ToolCall{"c1", "Bash", json{{"command", "ls"}, {"b", json{{"y", 1}, {"x", 2}}}}}, true,
                          ToolTier::shell},
         R"({"call":{"args":{"b":{"x":2,"y":1},"command":"ls"},"id":"c1","name":"Bash"},"in_scope":true,"session_id":"S","tier":"shell","ts":"T","type":"tool_call_proposed","v":2})"},
        {ToolCallProposed{ToolCall{"c1", "X", nullptr}, false, ToolTier::project_write},
         R"({"call":{"args":null,"id":"c1","name":"X"},"in_scope":false,"session_id":"S","tier":"project_write","ts":"T","type":"tool_call_proposed","v":2})"},
        {ToolResult{"c1", "", ToolOutput{"out", false, std::nullopt, std::nullopt}, 0},
         R"({"duration_ms":0,"id":"c1","output":{"content":"out","is_error":false,"locator":null,"spillover":null},"session_id":"S","tool":"","ts":"T","type":"tool_result","v":2})"},
        {ToolResult{"c1", "Read", ToolOutput{"", true, quon::FilePath{"/a b"}, quon::FilePath{"/c"}}, 12},
         R"({"duration_ms":12,"id":"c1","output":{"content":"","is_error":true,"locator":"/a b","spillover":"/c"},"session_id":"S","tool":"Read","ts":"T","type":"tool_result","v":2})"},
        {PermissionPromptResponse{"c1", "allow", std::nullopt},
         R"({"id":"c1","pattern":null,"response":"allow","session_id":"S","ts":"T","type":"permission_prompt_response","v":2})"},
        {TurnComplete{StopReason::end_turn, usage(1), "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         std::string(R"({"model":"","provider":"","session_id":"S","stop":"end_turn","ts":"T","type":"turn_complete","usage":)") +
             kUsageText + R"(,"v":2})"},
        {TurnComplete{StopReason::tool_use, usage(1), "m", "anthropic", std::string("r"), 3.0,
                      std::string("vendor_reported"), std::string("subscription")},
         std::string(R"({"auth":"subscription","cost_basis":"vendor_reported","cost_usd":3.0,"model":"m","model_requested":"r","provider":"anthropic","session_id":"S","stop":"tool_use","ts":"T","type":"turn_complete","usage":)") +
             kUsageText + R"(,"v":2})"},
        {TurnComplete{StopReason::cancelled, usage(1), "", "", std::nullopt, nan, std::nullopt, std::nullopt},
         std::string(R"({"cost_usd":null,"model":"","provider":"","session_id":"S","stop":"cancelled","ts":"T","type":"turn_complete","usage":)") +
             kUsageText + R"(,"v":2})"},
        {SandboxPosture{"bwrap", true, "none", "project", {"a"}, {}, 3, {"/w"}, std::nullopt, false, std::nullopt, {}, "/s"},
         R"({"allow_hosts":["a"],"allow_writes":["/w"],"configured_host_count":3,"egress":"none","enforcing":true,"floor_met":false,"impl":"bwrap","seed_hosts":[],"session_id":"S","sessions_root":"/s","ts":"T","type":"sandbox_posture","v":2,"write_scope":"project"})"},
        {SessionEnd{StopReason::error, 4294967295u, usage(1)},
         std::string(R"({"session_id":"S","stop":"error","total_turns":4294967295,"total_usage":)") + kUsageText +
             R"(,"ts":"T","type":"session_end","v":2})"},
        {BudgetExhausted{"turns", 3, 18446744073709551615ull},
         R"({"elapsed_ms":18446744073709551615,"reason":"turns","session_id":"S","ts":"T","turns":3,"type":"budget_exhausted","v":2})"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_of(entry_of(c.event)), c.text);
}

// A path that is not UTF-8 cannot be written exactly: the entry's writer reports it, and the line
// writer still emits the event with U+FFFD in the path's place instead of losing it.
TEST(RecordEntry, KeepsAnEventWhosePathIsNotUtf8) {
    // The byte 0xff cannot occur in UTF-8, yet a path may contain it.
    const auto entry =
        entry_of(ToolResult{"c1", "t", ToolOutput{"o", false, quon::FilePath{"/tmp/\xff.txt"}, std::nullopt}, 1});
    const auto object = write_record_entry(entry);
    // The test must stop here if the write succeeds, since the next line reads the error.
    ASSERT_FALSE(object);
    // The message has to name the field, so that a reader can tell which part of the event could
    // not be written.
    EXPECT_NE(object.error().find("locator"), std::string::npos);

    const EventLine line = write_event_line(entry, LaneKeys{"drane", std::nullopt, 5});
    // The flag and the problem text tell the caller that the line differs from the event, which
    // the line alone would not show.
    EXPECT_TRUE(line.lossy);
    EXPECT_NE(line.problem.find("locator"), std::string::npos);
    EXPECT_EQ(line.text,
              "{\"duration_ms\":1,\"id\":\"c1\",\"output\":{\"content\":\"o\",\"is_error\":false,\"locator\":\"/tmp/"
              "\xef\xbf\xbd.txt\",\"spillover\":null},\"seq\":5,\"session_id\":\"S\",\"source\":\"drane\",\"tool\":"
              "\"t\",\"ts\":\"T\",\"type\":\"tool_result\",\"v\":2}");
    // The replaced line must still be a valid entry for the reader, with the lane keys seq and
    // source present beside the entry's own.
    EXPECT_TRUE(parse_record_entry(line.text));
}

// Arguments nested deeper than a line may hold are cut, never turned into a lost or unreadable line.
TEST(RecordEntry, CutsArgumentsNestedTooDeep) {
    // The value 1 ends up inside 300 arrays, and the args and call objects of the entry add more
    // levels around it.
    json args = 1;
    for (int i = 0; i < 300; ++i) args = json::array({args});
    const auto entry = entry_of(ToolCallProposed{ToolCall{"c", "n", args}, true, ToolTier::safe});
    // The strict writer refuses the entry, which shows that 300 levels really are past the limit
    // and that the line below had something to cut.
    EXPECT_FALSE(write_record_entry(entry));
    const EventLine line = write_event_line(entry, LaneKeys{"claude", std::nullopt, 1});
    EXPECT_TRUE(line.lossy);
    const auto back = parse_record_entry(line.text);
    // The error is read only when the assertion fails, because the streamed message is not
    // evaluated on success.
    ASSERT_TRUE(back) << back.error();
}

}  // namespace
