#pragma once
// The environment a holder child inherits: the application's own, less the variables that would make
// the program in the holder believe it runs inside another agent's session.
#include <map>
#include <string>

namespace vorn::HolderEnvironment {

// CLAUDECODE, CLAUDE_PID, CLAUDE_EFFORT and every CLAUDE_CODE_… name removed (case-sensitive:
// CLAUDE_CODE without the underscore stays), and VORN_SESSIONS_DIR: the application always looks
// for holder files in its own sessions folder.
std::map<std::string, std::string> terminalSet(std::map<std::string, std::string> environment);
// The terminal set without AI_AGENT, for structured lanes.
std::map<std::string, std::string> laneSet(std::map<std::string, std::string> environment);

}  // namespace vorn::HolderEnvironment
