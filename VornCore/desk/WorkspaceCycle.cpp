/*
 * Treats the candidate workspaces as a ring in ascending order, which std::set supplies, and steps
 * around it from the current one.
 */
#include "VornCore/desk/WorkspaceCycle.h"

#include <algorithm>
#include <vector>

namespace vorn::WorkspaceCycle {

int target(const std::set<int>& occupied, int current, int step, int count) {
    std::set<int> candidates = occupied;
    candidates.insert(current);
    if (count <= 0) return current;
    if (candidates.size() == 1) return ((current + step) % count + count) % count;
    std::vector<int> ordered(candidates.begin(), candidates.end());
    const int n = int(ordered.size());
    const int i = int(std::find(ordered.begin(), ordered.end(), current) - ordered.begin());
    // With {1, 4}, current 1 and step -1, the index wraps from -1 to 1, giving 4.
    return ordered[size_t(((i + step) % n + n) % n)];
}

}  // namespace vorn::WorkspaceCycle
