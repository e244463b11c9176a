#pragma once
// The verbs that send one op to a running agent session: say, answer, set-model, set-mode,
// set-effort and interrupt.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The reason `answer` gives for a session whose prompts the command line may not answer.
extern const char* const kCliAnswersReason;

// Sends `op` to the holder of agent session `id` and ends the process with the answer: ok (0), the
// holder's refusal (3), not an agent session (3), no such session (2), or the holder did not answer or
// the op could not be written (4).
[[noreturn]] void send_op(const std::string& id, const nlohmann::json& op);

[[noreturn]] void verb_say(const std::vector<std::string>& args);
[[noreturn]] void verb_answer(const std::vector<std::string>& args);
[[noreturn]] void verb_set_model(const std::vector<std::string>& args);
[[noreturn]] void verb_set_mode(const std::vector<std::string>& args);
[[noreturn]] void verb_set_effort(const std::vector<std::string>& args);
[[noreturn]] void verb_interrupt(const std::vector<std::string>& args);

}  // namespace quon
