#pragma once
// The remote-control commands that read, type into and close the pane an agent runs in when its
// terminal program has remote control: tmux (over its server's socket), kitty (`kitty @` over the
// socket it listens on) and WezTerm (`wezterm cli`). Each operation is a short list of command lines
// run in order; the answers are read back into the words the callers know ("ok", the screen's text,
// or why it failed). Other hosts have no commands.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/agents/AgentHost.h"

namespace vorn::TerminalCommands {

struct Step {
    std::vector<std::string> argv;
    std::string input;                               // written to the program's standard input
    std::map<std::string, std::string> environment;  // set on top of the inherited one
    double pauseBefore = 0;                          // seconds to wait after the previous step
    bool operator==(const Step&) const = default;
};
using Steps = std::vector<Step>;

enum class Operation { screen, line, keys, close };

// What the pane shows, as plain text (the readers of a screen take its text, not its colours).
std::optional<Steps> screen(const AgentHost& host);
// Types the text, waits a quarter second, then sends Return alone, so that the agent's input takes
// the text as typed rather than as a paste and the Return submits it.
std::optional<Steps> line(const AgentHost& host, std::string_view text);
// Types exactly these bytes.
std::optional<Steps> keys(const AgentHost& host, const std::vector<uint8_t>& bytes);
std::optional<Steps> close(const AgentHost& host);

// How a finished step reads for its caller. `launched` false: the program could not be started.
struct Outcome {
    bool launched = false;
    bool timedOut = false;
    int exitCode = -1;
    std::string standardOutput;
};
// The screen operation answers the text shown (the empty text when the pane is gone); the others
// answer "ok", or "no pane" / "no window" when the program does not know it; a program that is not
// there answers "<program> not found", one that did not answer in time "no answer from <program>".
std::string answer(const AgentHost& host, Operation operation, const Outcome& outcome);

}  // namespace vorn::TerminalCommands
