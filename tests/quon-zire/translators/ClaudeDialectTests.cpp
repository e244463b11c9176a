/*
 * Runs the claude translator over fixture files, one test per file, and then over hand-written
 * lines that check what it remembers between lines and what it drops when the vendor exits.
 */
#include <gtest/gtest.h>

#include "TranslatorCase.h"
#include "quon-zire/translators/ClaudeDialect.h"

namespace quon {
namespace {

// The fixture runner knows only the base type, so the cast reaches the claude-specific list; a
// dialect of another type would throw std::bad_cast.
std::string claude_pending(const LaneDialect& dialect) {
    return test::pairs_summary(dynamic_cast<const ClaudeDialect&>(dialect).pending_requests());
}

class ClaudeCases : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(ClaudeCases, GivesTheExpectedEvents) {
    ClaudeDialect dialect;
    test::run_translator_case(GetParam(), dialect, claude_pending);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClaudeCases, testing::ValuesIn(test::translator_cases("claude")),
                         [](const auto& info) { return test::case_name(info.param); });

TEST(ClaudeDialect, KeepsTheModelAndForgetsRequestsWhenTheVendorExits) {
    ClaudeDialect dialect;
    dialect.translate(R"({"type":"system","subtype":"init","model":"opus","cwd":"/p"})");
    EXPECT_EQ(dialect.model(), "opus");
    // The model of a later assistant message replaces the one from init, even when the message has
    // no content.
    dialect.translate(R"({"type":"assistant","message":{"model":"sonnet","content":[]}})");
    EXPECT_EQ(dialect.model(), "sonnet");
    dialect.translate(
        R"({"type":"control_request","request_id":"r1","request":{"subtype":"can_use_tool","tool_use_id":"t1","tool_name":"Bash"}})");
    // Stops the test here if no request was opened, since the checks after the exit would then
    // prove nothing.
    ASSERT_EQ(dialect.state(), LaneState::BLOCKED);
    dialect.vendor_exited();
    EXPECT_EQ(dialect.state(), LaneState::IDLE);
    EXPECT_TRUE(dialect.pending_requests().empty());
    EXPECT_EQ(dialect.kind(), AgentKind::claude);
}

}  // namespace
}  // namespace quon
