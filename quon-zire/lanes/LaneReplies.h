#pragma once
// The parts of a lane's answers to vendor prompts that are decided from the prompt alone.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// A codex request id given as text goes back as a number when it is one: ASCII digits, optionally
// after one "+", within 64 unsigned bits; otherwise as the text.
nlohmann::json codex_reply_id(const std::string& id);

// The claude question's updated input with "answers" mapping the text of every question to `answer`;
// an input that is not an object is returned unchanged.
nlohmann::json question_input(nlohmann::json input, const std::string& answer);

}  // namespace quon
