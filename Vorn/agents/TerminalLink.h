#pragma once
// Reaching agents that run in Terminal or iTerm2 tabs through AppleScript: one script at a time on
// the queue "vorn.link.applescript", every answer back on the main loop. The script texts are in
// VornCore/agents/TerminalLinkScripts.h.
#include <functional>
#include <optional>
#include <string>

#include "VornCore/agents/AgentHost.h"
#include "VornCore/agents/TerminalLinkScripts.h"

namespace vorn::TerminalLink {

// Without a script `done` gets "read-only" at once; otherwise the script's text, else its error's
// message, else "failed", on the main loop.
void run(const std::optional<std::string>& source, std::function<void(std::string)> done);
// Types the text as one line and submits it.
void send(const std::string& text, const AgentHost& host, std::function<void(std::string)> done);
// Waits until every script submitted so far has run (tests and shutdown).
void waitIdle();

}  // namespace vorn::TerminalLink
