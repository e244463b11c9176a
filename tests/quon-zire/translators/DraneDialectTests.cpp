/*
 * Runs the drane translator over fixture files and then follows one permission prompt by hand,
 * from opening through vendor exit to a late end of turn.
 */
#include <gtest/gtest.h>

#include "TranslatorCase.h"
#include "quon-zire/translators/DraneDialect.h"

namespace quon {
namespace {

// Unlike the claude and codex helpers this one has no list to summarise: drane holds at most one
// open request, as an optional.
std::string drane_pending(const LaneDialect& dialect) {
    return dynamic_cast<const DraneDialect&>(dialect).pending_request().value_or("");
}

class DraneCases : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(DraneCases, GivesTheExpectedEvents) {
    DraneDialect dialect("quon-00000000000000aa000001");
    test::run_translator_case(GetParam(), dialect, drane_pending);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DraneCases, testing::ValuesIn(test::translator_cases("drane")),
                         [](const auto& info) { return test::case_name(info.param); });

TEST(DraneDialect, VendorExitClosesTheOpenPrompt) {
    DraneDialect dialect("quon-1");
    dialect.translate(R"({"type":"permission_prompt","id":"p","proposed_pattern":"x"})");
    // The prompt has to be open first, or the IDLE state after the exit would show nothing.
    ASSERT_EQ(dialect.state(), LaneState::BLOCKED);
    dialect.vendor_exited();
    EXPECT_EQ(dialect.state(), LaneState::IDLE);
    EXPECT_FALSE(dialect.pending_request());
    // A turn_complete line arriving after the exit is still translated, and must neither reopen
    // the prompt nor move the lane out of IDLE.
    dialect.translate(R"({"type":"turn_complete","stop":"end_turn","usage":{"input_tokens":0,"output_tokens":0,"cache_read_input_tokens":0,"cache_creation_input_tokens":0,"reasoning_output_tokens":0},"model":"","provider":""})");
    EXPECT_EQ(dialect.state(), LaneState::IDLE);
}

}  // namespace
}  // namespace quon
