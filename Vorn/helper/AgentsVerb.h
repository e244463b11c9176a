#pragma once
// `vorn agents <verb> --json`, the helper's side of agent support on Linux. What can be connected
// here is the `vorn` command itself: a link at ~/.local/bin/vorn to this helper, through which agents
// read and arrange the desk. Agent apps are not connected: this build has no MCP server to write into
// them, and every answer says so rather than claiming it. One JSON object on standard output.
#include <string>
#include <vector>

namespace vorn::helper {

// `words` are those after "agents". Prints the answer; the exit code (0 answered, 1 bad usage).
int runAgents(const std::vector<std::string>& words);

}  // namespace vorn::helper
