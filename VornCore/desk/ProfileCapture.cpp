/*
 * Turns window arrangements into profile data that names applications and positions instead of
 * window ids. profileNode rebuilds the tree through leafOf, master rewrites ids as indexes, and
 * structureSignature reduces a profile to lines that can be compared. Ratios, fractions and
 * weights that are not finite are replaced or dropped during capture.
 */
#include "VornCore/desk/ProfileCapture.h"

#include <algorithm>
#include <cmath>

namespace vorn::ProfileCapture {

std::shared_ptr<TileProfile::Node> profileNode(const DwindleTree::Snapshot* snapshot, const LeafOf& leafOf) {
    if (!snapshot) return nullptr;
    const double ratio = std::isfinite(snapshot->ratio) ? snapshot->ratio : 1.0;
    if (snapshot->id) {
        auto leaf = leafOf(*snapshot->id);
        if (!leaf) return nullptr;
        auto node = std::make_shared<TileProfile::Node>();
        node->leaf = std::move(*leaf);
        node->ratio = ratio;
        node->preserved = snapshot->preserved;
        return node;
    }
    auto first = profileNode(snapshot->first.get(), leafOf);
    auto second = profileNode(snapshot->second.get(), leafOf);
    // When one side vanished because leafOf named no leaf, the other takes the place of the split
    // and keeps its own ratio. A split of A and (B, C) becomes a split of A and C when B is
    // dropped.
    if (!first) return second;
    if (!second) return first;
    auto node = std::make_shared<TileProfile::Node>();
    node->ratio = ratio;
    node->preserved = snapshot->preserved;
    node->first = std::move(first);
    node->second = std::move(second);
    return node;
}

TileProfile::Master master(const std::vector<WindowID>& ids, const MasterValues& values) {
    TileProfile::Master out;
    if (std::isfinite(values.leftFrac)) out.leftFrac = values.leftFrac;
    if (std::isfinite(values.rightFrac)) out.rightFrac = values.rightFrac;
    // Index i is the position written: ids {10, 20, 30} with centre {20, 30} give centre [1, 2].
    for (size_t i = 0; i < ids.size(); ++i) {
        if (values.centre.count(ids[i])) out.centre.push_back(int64_t(i));
        if (auto w = values.weights.find(ids[i]); w != values.weights.end() && std::isfinite(w->second))
            out.weights[std::to_string(i)] = w->second;
    }
    out.stacked = values.stacked;
    out.shape = values.shape;
    return out;
}

// Ratios, nesting and master settings do not appear in the lines, so resizing tiles leaves the
// signature equal.
std::vector<std::string> structureSignature(const TileProfile& profile) {
    std::vector<std::string> lines;
    std::vector<std::string> leaves;
    auto walk = [&](auto& self, const TileProfile::Node* node) -> void {
        if (!node) return;
        if (node->leaf) leaves.push_back(node->leaf->bundle.value_or("-") + "|" + node->leaf->app);
        self(self, node->first.get());
        self(self, node->second.get());
    };
    // std::map iterates its keys in code-point order already.
    for (const auto& [key, display] : profile.displays)
        for (size_t i = 0; i < display.spaces.size(); ++i) {
            leaves.clear();
            walk(walk, display.spaces[i].tree.get());
            // Skipped without renumbering: later spaces keep their own index, giving lines such as
            // "main/1/dwindle:-|Term,-|Web".
            if (leaves.empty()) continue;
            std::string line = key + "/" + std::to_string(i) + "/" + display.spaces[i].layout + ":";
            for (size_t j = 0; j < leaves.size(); ++j) line += (j ? "," : "") + leaves[j];
            lines.push_back(std::move(line));
        }
    return lines;
}

}  // namespace vorn::ProfileCapture
