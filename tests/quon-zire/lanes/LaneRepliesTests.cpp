/*
 * Pins two conversions used for answers: a request id in text form becomes a JSON number or stays
 * a string, and one answer is spread over the questions of a tool input.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "quon-zire/lanes/LaneReplies.h"

namespace quon {
namespace {

using nlohmann::json;

TEST(LaneReplies, CodexReplyIdIsANumberOnlyForPlainDigits) {
    // 18446744073709551615 is the largest unsigned 64-bit value and still becomes a number; one
    // more does not fit and stays text.
    std::vector<std::pair<std::string, json>> cases = {
        {"17", 17}, {"+17", 17}, {"0017", 17}, {"18446744073709551615", 18446744073709551615ull},
        {"a17", "a17"}, {"-17", "-17"}, {"+", "+"}, {"", ""}, {"++1", "++1"}, {"1 7", "1 7"},
        {"18446744073709551616", "18446744073709551616"},
    };
    for (const auto& [id, reply] : cases) EXPECT_EQ(codex_reply_id(id), reply) << id;
}

TEST(LaneReplies, QuestionInputMapsEveryQuestionToTheAnswer) {
    // The entries 7 and {"question":3} hold no question text and add no answer, yet the questions
    // array itself is returned unchanged.
    json two = json::parse(R"({"questions":[{"question":"Which colour?"},7,{"question":3},{"question":"Why?"}]})");
    auto answered = question_input(two, "Yes");
    EXPECT_EQ(answered["answers"], json::parse(R"({"Which colour?":"Yes","Why?":"Yes"})"));
    EXPECT_EQ(answered["questions"], two["questions"]);
    EXPECT_EQ(question_input(json::parse(R"({"questions":"none"})"), "x")["answers"], json::object());
    EXPECT_EQ(question_input(json::object(), "x")["answers"], json::object());
    // Input that is not an object comes back as it was, with no answers key added.
    EXPECT_EQ(question_input(json(nullptr), "x"), json(nullptr));
    EXPECT_EQ(question_input(json::array({1}), "x"), json::array({1}));
}

}  // namespace
}  // namespace quon
