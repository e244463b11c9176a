#pragma once
// Whether a control-socket caller is the agent of a tab (or runs inside it): an agent must not answer
// its own permission question, type into its own holder or raise its own mode through the helper.
// Scripts and other agents keep those verbs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VornCore/agents/ProcessTree.h"

namespace vorn::CallerGuard {

// True when the caller or one of its ancestors (at most 64 steps up) is one of the tab's processes.
bool insideTab(int64_t caller, const std::vector<int64_t>& tabProcesses, const std::vector<ProcessTree::Node>& listing);
// The refusal text for a verb refused that way.
std::string refusal(const std::string& verb);

}  // namespace vorn::CallerGuard
