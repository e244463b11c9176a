/*
 * Checks how a raw vendor line is reduced to a short key naming its kind, and which keys are
 * reported as unknown. The key depends on the agent kind, because each vendor marks its lines
 * differently. unknown_type_key() answers with the key only when that kind does not expect it, and
 * with nullopt otherwise.
 */
#include <gtest/gtest.h>

#include "quon-zire/translators/LaneTypeKey.h"

namespace quon {
namespace {

TEST(LaneTypeKey, NamesALineByItsKind) {
    struct Case {
        AgentKind kind;
        std::string_view line;
        std::string_view key;
    };
    // Claude stream events join up to three levels with slashes, and a part that is not a string
    // is left out: a delta type of 7 gives "stream_event/message_stop". For codex a string method
    // wins over type, and a line with neither is a "response" if it has a result.
    const Case cases[] = {
        {AgentKind::claude, "not json", "(unparseable)"},
        {AgentKind::claude, R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"x"}}})",
         "stream_event/content_block_delta/x"},
        {AgentKind::claude, R"({"type":"stream_event","event":{"type":"message_stop","delta":{"type":7}}})",
         "stream_event/message_stop"},
        {AgentKind::claude, R"({"type":"system","subtype":7})", "system/"},
        {AgentKind::grok, R"({"duration_api_ms":1})", "result"},
        {AgentKind::grok, R"({"type":["x"]})", "(no type)"},
        {AgentKind::drane, R"({"type":"assistant_text","delta":5})", "assistant_text"},
        {AgentKind::codex, R"({"method":"turn/started","type":"x"})", "turn/started"},
        {AgentKind::codex, R"({"method":5,"type":"item.completed"})", "item.completed"},
        {AgentKind::codex, R"({"id":1,"result":{}})", "response"},
        {AgentKind::codex, R"({"id":1})", "(no method)"},
        {AgentKind::codex, R"("text")", "(no method)"},
    };
    for (const auto& c : cases) EXPECT_EQ(line_type_key(c.kind, c.line), c.key) << c.line;
}

TEST(LaneTypeKey, ExpectedKeysAndBlankLinesAreNotUnknown) {
    EXPECT_EQ(unknown_type_key(AgentKind::claude, R"({"type":"assistant"})"), std::nullopt);
    EXPECT_EQ(unknown_type_key(AgentKind::claude, R"({"type":"system","subtype":"hook_response"})"), std::nullopt);
    EXPECT_EQ(unknown_type_key(AgentKind::claude, R"({"type":"usage"})"), "usage");
    // The same usage line is expected from grok but unknown for claude and drane.
    EXPECT_EQ(unknown_type_key(AgentKind::grok, R"({"type":"usage"})"), std::nullopt);
    EXPECT_EQ(unknown_type_key(AgentKind::codex, R"({"method":"account/rateLimits/updated"})"), std::nullopt);
    // Codex lines are recognised in both forms, by a method with slashes and by a type with dots.
    EXPECT_EQ(unknown_type_key(AgentKind::codex, R"({"type":"turn.started"})"), std::nullopt);
    EXPECT_EQ(unknown_type_key(AgentKind::drane, R"({"type":"usage"})"), "usage");
    // Form feed counts as blank too, so such a line is skipped instead of being reported as
    // unparseable.
    EXPECT_EQ(unknown_type_key(AgentKind::drane, " \t\f\r\n"), std::nullopt);
    EXPECT_EQ(unknown_type_key(AgentKind::claude, "\f"), std::nullopt);
}

}  // namespace
}  // namespace quon
