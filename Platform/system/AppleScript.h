#pragma once
// The stand-in for running AppleScript. There is no AppleScript here: the running program answers
// every script with the error "AppleScript is not available here". Tests install a responder that
// answers scripts as Terminal or iTerm2 would, and read the scripts that were run.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::AppleScript {

struct Answer {
    std::optional<std::string> text;   // the result's text value
    std::optional<std::string> error;  // the error's message when the run failed
};

// Compiles and runs one script; callable from any thread.
Answer run(const std::string& source);

// Tests: answers every later script (nullptr restores "not available"); every script run is kept.
void setResponder(std::function<Answer(const std::string& source)> responder);
std::vector<std::string> scriptsRun();
void reset();

}  // namespace vorn::AppleScript
