#pragma once
// Stepping through a display's workspaces: among the occupied ones and the current one, wrapping in
// both directions; with only the current one, to the neighbouring workspace number, wrapping at 9.
#include <set>

namespace vorn::WorkspaceCycle {

// The workspace index (0-based) `step` places from `current`; `count` is the display's number of
// workspaces.
int target(const std::set<int>& occupied, int current, int step, int count = 9);

}  // namespace vorn::WorkspaceCycle
