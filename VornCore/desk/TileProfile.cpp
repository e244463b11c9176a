/*
 * Compares tile trees by content rather than by pointer, so profiles built or decoded separately
 * can still be equal.
 */
#include "VornCore/desk/TileProfile.h"

namespace vorn {

namespace {
// Two absent subtrees match, but an absent one never matches a present one.
bool sameTree(const std::shared_ptr<TileProfile::Node>& a, const std::shared_ptr<TileProfile::Node>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}
}  // namespace

bool TileProfile::Node::operator==(const Node& o) const {
    return leaf == o.leaf && ratio == o.ratio && preserved == o.preserved && sameTree(first, o.first) &&
           sameTree(second, o.second);
}

bool TileProfile::Space::operator==(const Space& o) const {
    return layout == o.layout && sameTree(tree, o.tree) && master == o.master;
}

}  // namespace vorn
