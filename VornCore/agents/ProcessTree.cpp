/*
 * Adds up the memory of a process and its descendants by indexing one listing by pid and by
 * parent, then walking down from the root level by level.
 */
#include "VornCore/agents/ProcessTree.h"

#include <unordered_map>
#include <unordered_set>

namespace vorn::ProcessTree {

uint64_t residentBytes(const std::vector<Node>& listing, int64_t root) {
    std::unordered_multimap<int64_t, const Node*> children;
    std::unordered_map<int64_t, const Node*> byPid;
    for (const auto& n : listing) {
        if (n.pid <= 0) continue;
        // Both maps point into the listing, so it must not change during the walk.
        byPid.emplace(n.pid, &n);
        children.emplace(n.parent, &n);
    }
    // Breadth first over the parent links; every process is taken once, so a loop cannot recur.
    std::unordered_set<int64_t> seen{root};
    std::vector<int64_t> frontier{root};
    uint64_t total = 0;
    // The root is already in seen, so its own bytes are added here. With root 10 at 100 bytes,
    // child 11 at 50 and grandchild 12 at 25, the total is 175.
    if (auto r = byPid.find(root); r != byPid.end()) total += r->second->residentBytes;
    while (!frontier.empty()) {
        std::vector<int64_t> next;
        for (int64_t p : frontier) {
            auto [b, e] = children.equal_range(p);
            for (auto it = b; it != e; ++it) {
                const Node* child = it->second;
                if (!seen.insert(child->pid).second) continue;
                total += child->residentBytes;
                next.push_back(child->pid);
            }
        }
        frontier.swap(next);
    }
    return total;
}

}  // namespace vorn::ProcessTree
