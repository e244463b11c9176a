/*
 * Runs the codex translator over fixture files and then checks three things by hand: approval ids,
 * thread data and vendor exit. An approval request line becomes an event whose prompt carries the
 * id twice, as text to show and as the JSON value to send back. Working directory, model and
 * session id build up over successive lines, so the order of the translate() calls matters.
 */
#include <gtest/gtest.h>

#include "TranslatorCase.h"
#include "quon-zera/JsonWriter.h"
#include "quon-zire/translators/CodexDialect.h"

namespace quon {
namespace {

std::string codex_pending(const LaneDialect& dialect) {
    return test::pairs_summary(dynamic_cast<const CodexDialect&>(dialect).pending_approvals());
}

class CodexCases : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(CodexCases, GivesTheExpectedEvents) {
    CodexDialect dialect("/work/proj");
    test::run_translator_case(GetParam(), dialect, codex_pending);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CodexCases, testing::ValuesIn(test::translator_cases("codex")),
                         [](const auto& info) { return test::case_name(info.param); });

// Compares ids by the text that would go out; the check inside reports a failed write without
// stopping the test.
std::string written(const nlohmann::json& value) {
    std::string out;
    EXPECT_TRUE(write_json(value, out));
    return out;
}

// The answer to an approval must carry the request's id as the same JSON value: codex matches its
// pending request by id, and an id that changed type (the string "17" sent back as the number 17)
// leaves the approval waiting for ever.
TEST(CodexDialect, ApprovalKeepsTheRequestIdAsItArrived) {
    struct Case {
        const char* id;          // the id as codex wrote it
        const char* request_id;  // the request id the prompt shows
    };
    const Case cases[] = {
        {R"(17)", "17"},
        {R"("17")", "17"},
        {R"("0017")", "0017"},
        {R"(-17)", "-17"},
        {R"("a17")", "a17"},
        {R"(18446744073709551615)", "18446744073709551615"},
        {R"(2.5)", "2.5"},
        {R"("tab\there \"quoted\" \u00e9")", R"(tab\there \"quoted\" é)"},
        {R"("")", ""},
    };
    for (const auto& c : cases) {
        CodexDialect dialect("/p");
        const auto events = dialect.translate(std::string(R"({"jsonrpc":"2.0","id":)") + c.id +
                                              R"(,"method":"item/commandExecution/requestApproval","params":{"itemId":"x"}})");
        ASSERT_EQ(events.size(), 1u) << c.id;
        ASSERT_TRUE(events[0].prompt) << c.id;
        const auto& prompt = *events[0].prompt;
        EXPECT_EQ(prompt.request_id, c.request_id) << c.id;
        ASSERT_TRUE(prompt.reply_id) << c.id;
        const auto original = nlohmann::json::parse(c.id);
        // The type needs its own check because nlohmann::json compares numbers by value across
        // number types, so 17 and 17.0 would be equal.
        EXPECT_EQ(prompt.reply_id->type(), original.type()) << c.id;
        EXPECT_EQ(*prompt.reply_id, original) << c.id;
        EXPECT_EQ(written(*prompt.reply_id), written(original)) << c.id;
    }
}

TEST(CodexDialect, OnlyApprovalsCarryAReplyId) {
    CodexDialect dialect("/p");
    for (const auto* line : {R"({"type":"thread.started","thread_id":"t"})",
                             R"({"method":"item/started","params":{"item":{"type":"commandExecution","id":"c"}}})"}) {
        for (const auto& event : dialect.translate(line)) EXPECT_FALSE(event.prompt);
    }
}

TEST(CodexDialect, ThreadObjectsSetTheWorkingDirectoryAndModel) {
    CodexDialect dialect("/start");
    // This thread has no cwd of its own, so the directory of its environment is used.
    dialect.translate(R"({"id":2,"result":{"thread":{"id":"t1","model":"gpt","environments":[{"cwd":"/env"}]}}})");
    EXPECT_EQ(dialect.cwd(), "/env");
    EXPECT_EQ(dialect.model(), "gpt");
    // A cwd on the thread itself wins over its environments, here /own over /env2.
    dialect.translate(R"({"method":"thread/started","params":{"thread":{"id":"t2","cwd":"/own","environments":[{"cwd":"/env2"}]}}})");
    EXPECT_EQ(dialect.cwd(), "/own");
    EXPECT_EQ(dialect.vendor_session_id(), "t2");
    // A cwd of the wrong type, an empty environments list and a missing id leave the earlier
    // values in place.
    dialect.translate(R"({"method":"thread/started","params":{"thread":{"cwd":7,"environments":[]}}})");
    EXPECT_EQ(dialect.cwd(), "/own");
    EXPECT_EQ(dialect.vendor_session_id(), "t2");
}

TEST(CodexDialect, VendorExitForgetsOpenApprovals) {
    CodexDialect dialect("/p");
    dialect.translate(R"({"id":5,"method":"item/fileChange/requestApproval","params":{"itemId":"f"}})");
    ASSERT_EQ(dialect.state(), LaneState::BLOCKED);
    // The open approval must go with the process that asked, or the lane would stay blocked on an
    // answer nobody can take.
    dialect.vendor_exited();
    EXPECT_EQ(dialect.state(), LaneState::IDLE);
    EXPECT_TRUE(dialect.pending_approvals().empty());
}

}  // namespace
}  // namespace quon
