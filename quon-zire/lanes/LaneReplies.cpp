/*
 * Shapes reply values from their arguments alone, without touching lane state.
 */
#include "quon-zire/lanes/LaneReplies.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace quon {

nlohmann::json codex_reply_id(const std::string& id) {
    std::string digits = id.starts_with("+") ? id.substr(1) : id;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return id;
    std::uint64_t value = 0;
    for (char c : digits) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value cannot wrap: 18446744073709551615 still becomes a
        // number, while the same digits ending in 6 stay text.
        if (value > (UINT64_MAX - digit) / 10) return id;
        value = value * 10 + digit;
    }
    return value;
}

nlohmann::json question_input(nlohmann::json input, const std::string& answer) {
    if (!input.is_object()) return input;
    nlohmann::json answers = nlohmann::json::object();
    auto questions = input.find("questions");
    if (questions != input.end() && questions->is_array()) {
        for (const auto& question : *questions) {
            if (!question.is_object()) continue;
            auto text = question.find("question");
            // Each question gets the same answer; two questions with the same text share one
            // entry.
            if (text != question.end() && text->is_string()) answers[text->get<std::string>()] = answer;
        }
    }
    // Replaces any "answers" already in the input, with an empty object if no question was found.
    input["answers"] = std::move(answers);
    return input;
}

}  // namespace quon
