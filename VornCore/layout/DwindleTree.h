#pragma once
// The default layout of a workspace: every window is a leaf of a binary tree whose inner nodes each
// split their box in two, side by side or one above the other, at a ratio. A new window normally
// halves the last leaf, so windows dwindle towards one corner. The leaf order is also the
// workspace's window order that the master-centre layout uses.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "VornCore/layout/Arrangement.h"
#include "VornCore/layout/DwindlePreset.h"
#include "VornCore/layout/Geometry.h"
#include "VornCore/layout/ResizableLayout.h"

namespace vorn {

class DwindleTree final : public ResizableLayout {
public:
    // The persistent copy of the tree shape (no frames, no explicit orientation flags: an
    // explicitly set orientation comes back as a remembered one).
    struct Snapshot {
        std::optional<WindowID> id;
        double ratio = 1.0;
        std::optional<bool> preserved;
        std::shared_ptr<const Snapshot> first;
        std::shared_ptr<const Snapshot> second;

        Snapshot() = default;
        Snapshot(std::optional<WindowID> id, double ratio, std::optional<bool> preserved,
                 std::shared_ptr<const Snapshot> first, std::shared_ptr<const Snapshot> second);
        // Deep comparison.
        bool operator==(const Snapshot& o) const;
    };

    struct LeafMinimum {
        double w = 0;
        double h = 0;
        bool operator==(const LeafMinimum&) const = default;
    };

    // Restoring never builds a tree deeper than this; deeper saved nodes are dropped.
    static constexpr int maxRestoreDepth = 128;

    // Bias of the automatic orientation: a box counts as narrow when its width is below its height
    // times this value.
    double splitWidthMultiplier = 1.0;
    // Whether a split remembers the orientation it was first given.
    bool preserveSplit = true;
    // Minimum width and height per window; only `resize` reads them. The window manager replaces
    // the whole map right before it moves a split.
    std::map<WindowID, LeafMinimum> leafMinimums;

    DwindleTree();
    ~DwindleTree() override;
    DwindleTree(DwindleTree&&) noexcept;
    DwindleTree& operator=(DwindleTree&&) noexcept;
    DwindleTree(const DwindleTree&) = delete;
    DwindleTree& operator=(const DwindleTree&) = delete;

    // A deep copy of the shape and settings; the record of the last layout pass starts afresh.
    DwindleTree copy() const;

    // The leaves' windows, depth first, first child before second.
    std::vector<WindowID> ids() const;
    int count() const;
    bool isEmpty() const;
    bool contains(WindowID id) const;

    // Adds the window by halving the leaf of `near` (when given and present) or else the last leaf;
    // the old window keeps the left or top half.
    void insert(WindowID id, std::optional<WindowID> near = std::nullopt);
    // Adds the window as the first half of the whole tree.
    void insertFirst(WindowID id);
    // Takes the window out; its sibling, with its whole subtree, takes the parent's place.
    void remove(WindowID id);
    // Exchanges two windows' places; shape and ratios stay.
    void swap(WindowID a, WindowID b);
    // Puts `with` into the leaf of `old` when `with` is not yet in the tree.
    void replace(WindowID old, WindowID with);
    // Grows (positive delta) or shrinks the window against its sibling; ratio kept within 0.1 … 1.9.
    void adjustRatio(WindowID of, double by);
    // Flips the remembered orientation of the window's parent split.
    void toggleSplit(WindowID of);
    // Forces the orientation of the window's parent split (true = top/bottom).
    void setSplit(WindowID of, bool top);

    // Moves the split line of `tag` (from the most recent arrange) by `byPixels` points, keeping
    // each side within its windows' minimum sizes where both fit.
    void resize(std::int64_t tag, double byPixels) override;

    // Replace the whole tree: each window halving the last leaf; evenly divided columns (left to
    // right, each top to bottom); or one of the presets.
    void rebuildOrder(const std::vector<WindowID>& order);
    void rebuildColumns(const std::vector<std::vector<WindowID>>& columns);
    void rebuildPreset(DwindlePreset preset, const std::vector<WindowID>& ids);

    // The layout pass. Records the splits so that the rails' tags can be resized.
    Arrangement arrange(const Rect& area, const Gaps& gaps);

    // For each leaf, the frame `id` would get if inserted next to it. The tree is not changed.
    FrameMap slotsIfInserted(WindowID id, const Rect& area, const Gaps& gaps) const;

    std::optional<Snapshot> snapshot() const;
    // Replaces the tree by the saved shape, then removes windows not in `keeping`. Saved data is
    // not trusted: ratios are brought into 0.1 … 1.9, repeated windows and childless splits are
    // dropped and nesting is cut at `maxRestoreDepth`.
    void restore(const std::optional<Snapshot>& snapshot, const std::set<WindowID>& keeping);

private:
    struct Node;
    using NodePtr = std::shared_ptr<Node>;
    struct SplitRecord {
        NodePtr node;
        double dim = 0;  // the length the split divides
    };
    struct Pass;

    Node* find(WindowID id) const;
    Node* lastLeaf() const;
    void layout(const NodePtr& node, const Rect& box, Pass& pass);
    // The orientation a split wishes for (and remembers) in `box`, and the one it takes.
    struct Orientation {
        bool wish = false;
        bool stacked = false;
    };
    Orientation orient(const Node& node, const Rect& box) const;
    double demand(const Node* node, bool top) const;
    static NodePtr even(const std::vector<NodePtr>& nodes, bool top);

    NodePtr root_;
    std::vector<SplitRecord> splits_;  // indexed by tag - 1
    std::int64_t nextTag_ = 0;
    double gapAllowance_ = 0;
};

}  // namespace vorn
