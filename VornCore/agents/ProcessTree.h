#pragma once
// A process and everything it started, from one listing of the process table: what a terminal
// session costs in memory is its program's whole tree, not the program alone.
#include <cstdint>
#include <vector>

namespace vorn::ProcessTree {

struct Node {
    int64_t pid = 0;
    int64_t parent = 0;
    uint64_t residentBytes = 0;
    bool operator==(const Node&) const = default;
};

// The resident bytes of `root` and all its descendants in `listing`. A root that is not listed adds
// nothing of its own; its listed children still count. A parent loop in the listing ends the walk.
uint64_t residentBytes(const std::vector<Node>& listing, int64_t root);

}  // namespace vorn::ProcessTree
