#pragma once
// What a client verb answers: the texts for standard output and standard error and the exit code.
// Verbs that only read and decide build one of these, so that they can be checked without running a
// process; `finish` writes it out and ends the process.
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quon {

// The exit codes of the client verbs.
namespace exit_code {
inline constexpr int ok = 0;
inline constexpr int usage = 1;
inline constexpr int no_such_session = 2;
inline constexpr int refused = 3;
inline constexpr int no_answer = 4;
}  // namespace exit_code

struct VerbOutcome {
    int code = exit_code::ok;
    std::string out;  // standard output
    std::string err;  // standard error

    bool operator==(const VerbOutcome&) const = default;
};

// A message for people: "quon-hold: ", the message and a line feed on standard error.
std::string human_message(std::string_view message);

// The outcome of stopping with a message for people.
VerbOutcome failure(std::string_view message, int code);

// One machine answer: the value as compact JSON with sorted keys and a line feed.
std::string machine_answer(const nlohmann::json& value);

// Writes all of `bytes` to `fd`, repeating partial writes; false at the first failed write.
bool write_all(int fd, std::string_view bytes);

// Writes the outcome's texts and ends the process with its code.
[[noreturn]] void finish(const VerbOutcome& outcome);

// Writes the value as a machine answer on standard output and ends the process with `code`.
[[noreturn]] void print_json_and_exit(const nlohmann::json& value, int code);

}  // namespace quon
