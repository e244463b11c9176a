#pragma once
// Reaching agents that run in a terminal program rather than in a holder session. Terminal and
// iTerm2 tabs are reached through AppleScript: one script at a time on the queue
// "vorn.link.applescript" (the script texts are in VornCore/agents/TerminalLinkScripts.h). tmux
// panes, kitty windows and WezTerm panes are reached through their programs' remote control: one
// operation at a time, its command lines run as child processes with one deadline (the command
// lines are in VornCore/agents/TerminalCommands.h). Every answer comes back on the main loop.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/AgentHost.h"
#include "VornCore/agents/TerminalLinkScripts.h"

namespace vorn::TerminalLink {

// Without a script `done` gets "read-only" at once; otherwise the script's text, else its error's
// message, else "failed", on the main loop.
void run(const std::optional<std::string>& source, std::function<void(std::string)> done);

// The operations on the agent's tab or pane, whatever program holds it. A host that cannot be
// driven answers "read-only" at once; see TerminalCommands::answer for the other answers.
// What the tab shows (the empty text when it is gone).
void screen(const AgentHost& host, std::function<void(std::string)> done);
// Types the text as one line and submits it.
void send(const std::string& text, const AgentHost& host, std::function<void(std::string)> done);
// Types exactly these bytes.
void keys(const AgentHost& host, const std::vector<uint8_t>& bytes, std::function<void(std::string)> done);
// Closes the tab or pane.
void close(const AgentHost& host, std::function<void(std::string)> done);

// Waits until every script submitted so far has run (tests and shutdown).
void waitIdle();

}  // namespace vorn::TerminalLink
