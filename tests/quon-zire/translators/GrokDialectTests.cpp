/*
 * Runs the grok translator over fixture files and then feeds it a tool call, a usage report and an
 * end line by hand, checking that no event carries a prompt and that usage and tool names outlast
 * the turn.
 */
#include <gtest/gtest.h>

#include "TranslatorCase.h"
#include "quon-zire/translators/GrokDialect.h"

namespace quon {
namespace {

std::string grok_pending(const LaneDialect&) { return {}; }  // grok opens no prompts

class GrokCases : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(GrokCases, GivesTheExpectedEvents) {
    GrokDialect dialect("quon-00000000000000aa000001", "/work/proj");
    test::run_translator_case(GetParam(), dialect, grok_pending);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GrokCases, testing::ValuesIn(test::translator_cases("grok")),
                         [](const auto& info) { return test::case_name(info.param); });

TEST(GrokDialect, NeverOpensAPromptAndKeepsTheLastUsage) {
    GrokDialect dialect("quon-1", "/p");
    for (const auto* line : {R"({"type":"tool_call","toolCallId":"a","toolName":"Bash"})",
                             R"({"type":"usage","usage":{"output_tokens":4}})", R"({"type":"end"})"}) {
        for (const auto& event : dialect.translate(line)) EXPECT_FALSE(event.prompt);
    }
    // The end line carries no usage of its own and must not reset the count of 4 from the line
    // before.
    EXPECT_EQ(dialect.last_usage().output_tokens, 4u);
    EXPECT_EQ(dialect.tool_names().size(), 1u);
    dialect.vendor_exited();
    // Grok ends in EXITED here, whereas the claude, codex and drane tests expect IDLE after the
    // same call.
    EXPECT_EQ(dialect.state(), LaneState::EXITED);
}

}  // namespace
}  // namespace quon
