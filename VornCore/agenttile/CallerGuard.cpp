/*
 * Climbs from the caller through parent links in the process listing until it meets one of the
 * tab's processes or runs out of ancestors.
 */
#include "VornCore/agenttile/CallerGuard.h"

#include <algorithm>
#include <unordered_map>

namespace vorn::CallerGuard {

bool insideTab(int64_t caller, const std::vector<int64_t>& tabProcesses, const std::vector<ProcessTree::Node>& listing) {
    // Pid 1 stands above every process, so it is never matched, here or in the loop.
    if (caller <= 1) return false;
    std::unordered_map<int64_t, int64_t> parent;
    for (const auto& n : listing) parent[n.pid] = n.parent;
    int64_t at = caller;
    // The step limit ends the walk even if the listed parents form a circle.
    for (int step = 0; step < 64 && at > 1; ++step) {
        if (std::find(tabProcesses.begin(), tabProcesses.end(), at) != tabProcesses.end()) return true;
        auto it = parent.find(at);
        if (it == parent.end()) break;
        at = it->second;
    }
    return false;
}

std::string refusal(const std::string& verb) {
    return verb + " refused: the caller runs inside that tab's own session \u2014 an agent can't answer, type or "
                  "change the mode for itself";
}

}  // namespace vorn::CallerGuard
