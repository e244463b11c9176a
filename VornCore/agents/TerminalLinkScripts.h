#pragma once
// The AppleScript texts that read, type into and close the Terminal or iTerm2 tab an agent runs in,
// named by the tab's tty. Only terminal and iterm hosts have scripts; the others get none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/agents/AgentHost.h"

namespace vorn::TerminalLink {

// The AppleScript string literal of a text: backslashes doubled first, then quotes escaped.
std::string Q(std::string_view text);
// The AppleScript expression of bytes: runs of plain printable ASCII as string literals, every other
// byte as "(character id N)", joined by " & "; no bytes give "" (one character per byte beyond
// ASCII, so text beyond ASCII is not carried intact).
std::string expr(const std::vector<uint8_t>& bytes);

std::optional<std::string> screenScript(const AgentHost& host);
// Types the text, waits a quarter second, then sends Return alone.
std::optional<std::string> script(const AgentHost& host, std::string_view text);
std::optional<std::string> keysScript(const AgentHost& host, const std::vector<uint8_t>& bytes);
std::optional<std::string> closeScript(const AgentHost& host);

}  // namespace vorn::TerminalLink
