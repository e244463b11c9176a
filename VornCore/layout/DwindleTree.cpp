/*
 * Keeps a workspace's windows as leaves of a binary tree and turns that tree into frames and
 * movable split lines. Editing calls change the nodes; arrange then walks down from the root,
 * divides each box and collects frames, rails and one split record per rail. resize finds its
 * split through those records, so it needs an earlier arrange, and its new ratio reaches the
 * frames at the next one. snapshot and restore carry the shape out and back in. Nodes own their
 * children, while parent links are raw pointers that must be reset whenever a subtree moves.
 */
#include "VornCore/layout/DwindleTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vorn {

namespace {

// A box narrower than this is always split top/bottom (unless its orientation is forced).
constexpr double kNarrowWidth = 920;
// A wide box is split top/bottom only when it is at least this high.
constexpr double kLowHeight = 420;
// The ratio range of a split: the first child keeps between 5 % and 95 % of the box.
constexpr double kMinRatio = 0.1;
constexpr double kMaxRatio = 1.9;
// What the main window of the main-and-stack preset gets: 65 % of the width.
constexpr double kMainStackRatio = 1.3;

// std::clamp lets NaN through, so non-finite values are replaced by an even split first. A ratio
// of 3 becomes 1.9, but infinity becomes 1.
double sanitizedRatio(double r) {
    if (!std::isfinite(r)) return 1.0;
    return std::clamp(r, kMinRatio, kMaxRatio);
}

// The boxes of a split's two children: the first gets extent × 0.5 × ratio (ratio used as stored).
std::pair<Rect, Rect> divide(const Rect& box, bool stacked, double ratio) {
    // The second child gets what is left over, not a product of its own, so the two boxes leave no
    // gap: a height of 1000 at ratio 1.3 gives 650 and 350.
    if (stacked) {
        const double v = box.h * 0.5 * ratio;
        return {Rect{box.x, box.y, box.w, v}, Rect{box.x, box.y + v, box.w, box.h - v}};
    }
    const double v = box.w * 0.5 * ratio;
    return {Rect{box.x, box.y, v, box.h}, Rect{box.x + v, box.y, box.w - v, box.h}};
}

// The first occurrence keeps its place: 3, 5, 3, 7 becomes 3, 5, 7.
std::vector<WindowID> withoutRepeats(const std::vector<WindowID>& ids) {
    std::vector<WindowID> out;
    std::set<WindowID> seen;
    for (WindowID id : ids) {
        if (seen.insert(id).second) out.push_back(id);
    }
    return out;
}

}  // namespace

// A leaf has an id and no children; a split has two children and no id. The walks test the id
// first, so a node that becomes a split must lose its id.
struct DwindleTree::Node {
    std::optional<WindowID> id;
    NodePtr first;
    NodePtr second;
    double ratio = 1.0;
    // True means top/bottom, false side by side. Unset until a layout pass stores the split's wish
    // or a caller sets it.
    std::optional<bool> preserved;
    // Makes orient follow the wish without looking at the size thresholds.
    bool forced = false;
    // The orientation taken in the last layout pass, which resize and demand rely on.
    bool splitTop = false;
    // Raw because an owning link back to the parent would form a cycle that is never freed. Null
    // at the root.
    Node* parent = nullptr;

    static NodePtr leaf(WindowID id, Node* parent) {
        auto n = std::make_shared<Node>();
        n->id = id;
        n->parent = parent;
        return n;
    }
    // Hands this node's children to `to` (used when a node takes over another's content).
    void adoptChildrenInto(Node* to) const {
        if (first) first->parent = to;
        if (second) second->parent = to;
    }
};

// What one layout pass collects.
struct DwindleTree::Pass {
    // The area left inside the outer gap; the root's box, and the reference for every leaf's inner
    // gap.
    Rect tile;
    double inner = 0;
    FrameMap frames;
    std::vector<Rail> rails;
};

DwindleTree::Snapshot::Snapshot(std::optional<WindowID> id_, double ratio_, std::optional<bool> preserved_,
                                std::shared_ptr<const Snapshot> first_, std::shared_ptr<const Snapshot> second_)
    : id(id_), ratio(ratio_), preserved(preserved_), first(std::move(first_)), second(std::move(second_)) {}

bool DwindleTree::Snapshot::operator==(const Snapshot& o) const {
    auto same = [](const std::shared_ptr<const Snapshot>& a, const std::shared_ptr<const Snapshot>& b) {
        // Two missing children are equal; one missing child makes the snapshots differ.
        if (!a || !b) return !a && !b;
        return *a == *b;
    };
    return id == o.id && ratio == o.ratio && preserved == o.preserved && same(first, o.first) &&
           same(second, o.second);
}

DwindleTree::DwindleTree() = default;
DwindleTree::~DwindleTree() = default;
DwindleTree::DwindleTree(DwindleTree&&) noexcept = default;
DwindleTree& DwindleTree::operator=(DwindleTree&&) noexcept = default;

DwindleTree DwindleTree::copy() const {
    DwindleTree out;
    out.splitWidthMultiplier = splitWidthMultiplier;
    out.preserveSplit = preserveSplit;
    out.leafMinimums = leafMinimums;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse. The
    // other tree walks here do the same.
    auto clone = [](auto& self, const Node* n, Node* parent) -> NodePtr {
        if (!n) return nullptr;
        auto c = std::make_shared<Node>();
        c->id = n->id;
        c->ratio = n->ratio;
        c->preserved = n->preserved;
        c->forced = n->forced;
        c->splitTop = n->splitTop;
        c->parent = parent;
        c->first = self(self, n->first.get(), c.get());
        c->second = self(self, n->second.get(), c.get());
        return c;
    };
    out.root_ = clone(clone, root_.get(), nullptr);
    return out;
}

std::vector<WindowID> DwindleTree::ids() const {
    std::vector<WindowID> out;
    auto walk = [&out](auto& self, const Node* n) -> void {
        if (!n) return;
        if (n->id) {
            out.push_back(*n->id);
            return;
        }
        self(self, n->first.get());
        self(self, n->second.get());
    };
    walk(walk, root_.get());
    return out;
}

// Walks the whole tree on each call.
int DwindleTree::count() const {
    return static_cast<int>(ids().size());
}

bool DwindleTree::isEmpty() const {
    return root_ == nullptr;
}

bool DwindleTree::contains(WindowID id) const {
    return find(id) != nullptr;
}

// Depth-first search over the leaves. The node is returned mutable although the method is const,
// since the editing methods change what they find.
DwindleTree::Node* DwindleTree::find(WindowID id) const {
    auto walk = [id](auto& self, Node* n) -> Node* {
        if (!n) return nullptr;
        if (n->id) return *n->id == id ? n : nullptr;
        if (Node* hit = self(self, n->first.get())) return hit;
        return self(self, n->second.get());
    };
    return walk(walk, root_.get());
}

DwindleTree::Node* DwindleTree::lastLeaf() const {
    Node* n = root_.get();
    while (n && n->second) n = n->second.get();
    return n;
}

// The target leaf turns into the split in place, so its parent's pointer to it stays valid; the
// old window moves into a new first child.
void DwindleTree::insert(WindowID id, std::optional<WindowID> near) {
    if (contains(id)) return;
    if (!root_) {
        root_ = Node::leaf(id, nullptr);
        return;
    }
    Node* target = near ? find(*near) : nullptr;
    if (!target) target = lastLeaf();
    target->first = std::make_shared<Node>();
    target->first->id = target->id;
    target->first->parent = target;
    target->second = Node::leaf(id, target);
    target->id.reset();
    // A leaf can carry a ratio and orientation from restore or from a removed neighbour; a new
    // split must start without them.
    target->ratio = 1.0;
    target->preserved.reset();
}

// The root node stays and becomes the new split, while its former content moves into a new node
// that serves as second child.
void DwindleTree::insertFirst(WindowID id) {
    if (contains(id)) return;
    if (!root_) {
        root_ = Node::leaf(id, nullptr);
        return;
    }
    auto moved = std::make_shared<Node>();
    moved->id = root_->id;
    moved->first = std::move(root_->first);
    moved->second = std::move(root_->second);
    moved->ratio = root_->ratio;
    moved->preserved = root_->preserved;
    moved->parent = root_.get();
    // The moved children still point at the root. Without this, adjustRatio or remove on one of
    // them would act on the wrong split.
    moved->adoptChildrenInto(moved.get());
    root_->id.reset();
    root_->first = Node::leaf(id, root_.get());
    root_->second = std::move(moved);
    root_->ratio = 1.0;
    root_->preserved.reset();
}

// The parent node is overwritten with the sibling's content, so the grandparent's link needs no
// change. Removing A from (A, (B, C)) leaves the split (B, C) with its own ratio. Removing the
// last window empties the tree.
void DwindleTree::remove(WindowID id) {
    Node* leaf = find(id);
    if (!leaf) return;
    if (leaf == root_.get()) {
        root_.reset();
        return;
    }
    Node* parent = leaf->parent;
    NodePtr sibling = parent->first.get() == leaf ? parent->second : parent->first;
    if (!sibling) {
        // A split with a single child cannot be laid out anyway; drop the leaf alone.
        (parent->first.get() == leaf ? parent->first : parent->second).reset();
        return;
    }
    parent->id = sibling->id;
    parent->ratio = sibling->ratio;
    parent->preserved = sibling->preserved;
    parent->forced = sibling->forced;
    // Must run before the children are moved out, because it reads them from the sibling.
    sibling->adoptChildrenInto(parent);
    // Moving the children out last keeps the sibling alive until its content has been taken.
    NodePtr first = std::move(sibling->first);
    NodePtr second = std::move(sibling->second);
    parent->first = std::move(first);
    parent->second = std::move(second);
}

// Ratios and orientations belong to the places, so trading the ids is enough. Nothing happens
// unless both windows are present.
void DwindleTree::swap(WindowID a, WindowID b) {
    if (a == b) return;
    Node* na = find(a);
    Node* nb = find(b);
    if (!na || !nb) return;
    std::swap(na->id, nb->id);
}

// Refusing a window that is already in the tree keeps each id in a single leaf.
void DwindleTree::replace(WindowID old, WindowID with) {
    if (old == with || contains(with)) return;
    if (Node* n = find(old)) n->id = with;
}

void DwindleTree::adjustRatio(WindowID of, double by) {
    Node* leaf = find(of);
    if (!leaf || !leaf->parent) return;
    Node* p = leaf->parent;
    // The ratio measures the first child's share, so growing the second child lowers it: 0.1 on
    // the second window at ratio 1.0 gives 0.9, which is 45 % against 55 %.
    const double delta = p->first.get() == leaf ? by : -by;
    p->ratio = std::clamp(p->ratio + delta, kMinRatio, kMaxRatio);
}

void DwindleTree::toggleSplit(WindowID of) {
    Node* leaf = find(of);
    if (!leaf || !leaf->parent) return;
    // An unset orientation counts as side by side, so the first toggle asks for top/bottom. The
    // size thresholds still apply unless the split is forced.
    leaf->parent->preserved = !leaf->parent->preserved.value_or(false);
}

void DwindleTree::setSplit(WindowID of, bool top) {
    Node* leaf = find(of);
    if (!leaf || !leaf->parent) return;
    // Read by orient only while `preserveSplit` is on; otherwise the box's proportions decide the
    // wish.
    leaf->parent->preserved = top;
    leaf->parent->forced = true;
}

void DwindleTree::resize(std::int64_t tag, double byPixels) {
    // Tags start at 1 and count the splits of the latest arrange, so anything else has no record.
    if (tag < 1 || tag > static_cast<std::int64_t>(splits_.size())) return;
    if (!std::isfinite(byPixels)) return;
    // The record shares ownership of the node, so it stays alive even when the tree has been
    // edited since the last arrange.
    const SplitRecord& rec = splits_[static_cast<std::size_t>(tag - 1)];
    Node* node = rec.node.get();
    const double d = rec.dim;
    // Written this way round so that NaN is turned away too; the length is a divisor below.
    if (!(d > 0)) return;

    const double floor = node->splitTop ? kLowHeight : kNarrowWidth;
    double lo = kMinRatio;
    double hi = kMaxRatio;
    // Each side keeps at least half of the threshold length. A side-by-side split 1840 wide gives
    // 920 / 1840 = 0.5, so the ratio stays within 0.5 … 1.5 and the first side within 460 … 1380.
    // Shorter boxes keep the general range.
    if (d >= floor) {
        lo = std::max(floor / d, kMinRatio);
        hi = std::min(2 - floor / d, kMaxRatio);
    }
    if (node->first && node->second) {
        const double a = demand(node->first.get(), node->splitTop);
        const double b = demand(node->second.get(), node->splitTop);
        if (std::max(a, b) > 0) {
            // The ratios at which the first and the second side just reach their minimum. With d =
            // 2000, a = 600 and b = 500 they are 0.6 and 1.5, leaving the first side 600 … 1500.
            // When rA exceeds rB the minimums cannot both fit and are ignored.
            const double rA = 2 * a / d;
            const double rB = 2 - 2 * b / d;
            if (rA <= rB) {
                lo = std::max(lo, std::min(hi, rA));
                hi = std::min(hi, std::max(rB, lo));
            }
        }
    }
    // The first side is d × 0.5 × ratio long, so a move of 50 points in a length of 1000 changes
    // the ratio by 0.1.
    double r = node->ratio + 2 * byPixels / d;
    if (r < lo) r = lo;
    if (r > hi) r = hi;
    node->ratio = r;
}

// The length a subtree needs, height when `top` is set and width otherwise. Children divided along
// that axis add up; children across it share the length, so the larger one counts. Minimums of 300
// and 400 side by side with an allowance of 10 need a width of 310 + 410 = 720.
double DwindleTree::demand(const Node* node, bool top) const {
    if (!node) return 0;
    if (node->id) {
        auto it = leafMinimums.find(*node->id);
        // A window without a positive minimum demands nothing, not even the gap.
        if (it == leafMinimums.end()) return 0;
        const double v = top ? it->second.h : it->second.w;
        return v > 0 ? v + gapAllowance_ : 0;
    }
    if (!node->first || !node->second) return 0;
    const double a = demand(node->first.get(), top);
    const double b = demand(node->second.get(), top);
    return node->splitTop == top ? a + b : std::max(a, b);
}

// insert skips windows already present, so a repeated id keeps its first place.
void DwindleTree::rebuildOrder(const std::vector<WindowID>& order) {
    root_.reset();
    for (WindowID id : order) insert(id);
}

DwindleTree::NodePtr DwindleTree::even(const std::vector<NodePtr>& nodes, bool top) {
    if (nodes.empty()) return nullptr;
    // Built from the end: the split holding the last k nodes gives its first child 1/k.
    NodePtr chain = nodes.back();
    // Starts at the last node but one; a single node is returned as it is, without a split.
    for (std::size_t i = nodes.size() - 1; i-- > 0;) {
        auto split = std::make_shared<Node>();
        split->first = nodes[i];
        split->second = chain;
        // For three nodes the inner split gets 2 / 2 = 1 (half each) and the outer one 2 / 3, so
        // its first child takes a third and all three come out equal.
        split->ratio = 2.0 / static_cast<double>(nodes.size() - i);
        split->preserved = top;
        split->forced = true;
        split->first->parent = split.get();
        split->second->parent = split.get();
        chain = std::move(split);
    }
    return chain;
}

void DwindleTree::rebuildColumns(const std::vector<std::vector<WindowID>>& columns) {
    root_.reset();
    // A window appears once: a repeated one would share a frame and hide the other tile.
    std::set<WindowID> seen;
    std::vector<NodePtr> columnNodes;
    for (const auto& column : columns) {
        std::vector<NodePtr> leaves;
        for (WindowID id : column) {
            if (seen.insert(id).second) leaves.push_back(Node::leaf(id, nullptr));
        }
        // Columns that are empty, or hold nothing but windows already placed, are left out and
        // take no width.
        if (!leaves.empty()) columnNodes.push_back(even(leaves, true));
    }
    root_ = even(columnNodes, false);
    if (root_) root_->parent = nullptr;
}

void DwindleTree::rebuildPreset(DwindlePreset preset, const std::vector<WindowID>& windows) {
    root_.reset();
    const std::vector<WindowID> w = withoutRepeats(windows);
    if (w.empty()) return;
    switch (preset) {
        case DwindlePreset::columns:
        case DwindlePreset::rows:
            // Builds a chain in which every split has a window as a direct child, so the second
            // loop reaches each split through setSplit. Shares halve along the chain: four windows
            // get 1/2, 1/4, 1/8 and 1/8.
            for (WindowID id : w) insert(id);
            for (WindowID id : w) setSplit(id, preset == DwindlePreset::rows);
            break;
        case DwindlePreset::grid: {
            insert(w[0]);
            if (w.size() < 2) break;
            insert(w[1]);
            setSplit(w[1], false);
            WindowID lastLeft = w[0];
            WindowID lastRight = w[1];
            for (std::size_t k = 2; k < w.size(); ++k) {
                // A reference, so the assignment below moves the end of the chosen column. Five
                // windows give w[0], w[2], w[4] on the left and w[1], w[3] on the right.
                WindowID& last = k % 2 == 0 ? lastLeft : lastRight;
                insert(w[k], last);
                setSplit(w[k], true);
                last = w[k];
            }
            break;
        }
        case DwindlePreset::mainStack:
            insert(w[0]);
            for (std::size_t k = 1; k < w.size(); ++k) {
                insert(w[k], w[k - 1]);
                // The first split is side by side and sets the main window apart; the later ones
                // stack the rest.
                setSplit(w[k], k > 1);
            }
            // Later windows divide the stack, so the main window's parent is still the outermost
            // split. A lone window has no parent and fills the tile.
            if (Node* main = find(w[0]); main && main->parent) main->parent->ratio = kMainStackRatio;
            break;
    }
}

// Starts the split records and tags afresh, so tags from an earlier pass must not be used
// afterwards. The gap allowance is kept for demand, which runs later from resize.
Arrangement DwindleTree::arrange(const Rect& area, const Gaps& gaps) {
    gapAllowance_ = 2 * gaps.inner;
    splits_.clear();
    nextTag_ = 0;
    Pass pass{area.inset(gaps.outer), gaps.inner, {}, {}};
    if (root_) layout(root_, pass.tile, pass);
    return Arrangement(area, gaps, std::move(pass.frames), std::move(pass.rails));
}

DwindleTree::Orientation DwindleTree::orient(const Node& node, const Rect& box) const {
    Orientation o;
    // At a multiplier of 1, a box of 800 × 600 wishes for side by side, yet is stacked below
    // because 800 is under 920.
    o.wish = preserveSplit && node.preserved ? *node.preserved : box.w < box.h * splitWidthMultiplier;
    if (node.forced) {
        o.stacked = o.wish;
    } else {
        // Narrow boxes always stack; wide ones only when they wish to and are high enough.
        o.stacked = box.w < kNarrowWidth || (o.wish && box.h >= kLowHeight);
    }
    return o;
}

void DwindleTree::layout(const NodePtr& node, const Rect& box, Pass& pass) {
    if (node->id) {
        pass.frames[*node->id] = applyInnerGap(box, pass.tile, pass.inner);
        return;
    }
    if (!node->first || !node->second) return;

    const Orientation o = orient(*node, box);
    // Remembers the wish, not the orientation taken, so a split stacked just because its box is
    // narrow goes side by side once the box is wide enough.
    if (preserveSplit && !node->preserved) node->preserved = o.wish;
    node->splitTop = o.stacked;

    // Numbered before the children are visited, and the record is added in the same step, so that
    // tag - 1 stays its index.
    const std::int64_t tag = ++nextTag_;
    const double extent = o.stacked ? box.h : box.w;
    splits_.push_back(SplitRecord{node, extent});

    const auto [firstBox, secondBox] = divide(box, o.stacked, node->ratio);
    if (o.stacked) {
        pass.rails.push_back(Rail{{box.x, secondBox.y}, {box.x + box.w, secondBox.y}, Rail::Kind::split, tag});
    } else {
        pass.rails.push_back(Rail{{secondBox.x, box.y}, {secondBox.x, box.y + box.h}, Rail::Kind::split, tag});
    }
    layout(node->first, firstBox, pass);
    layout(node->second, secondBox, pass);
}

FrameMap DwindleTree::slotsIfInserted(WindowID id, const Rect& area, const Gaps& gaps) const {
    FrameMap out;
    if (!root_) return out;
    if (contains(id)) {
        // Inserting a present window changes nothing: every neighbour offers its current frame.
        DwindleTree trial = copy();
        const FrameMap frames = trial.arrange(area, gaps).frames;
        if (auto it = frames.find(id); it != frames.end()) {
            for (WindowID w : ids()) out[w] = it->second;
        }
        return out;
    }
    // Inserting next to a leaf changes nothing above it, so one walk over the boxes of the tree as
    // it stands gives every answer: the leaf would become a fresh split (ratio 1, no remembered
    // orientation, its own `forced`) and the newcomer would take its second half.
    const Rect tile = area.inset(gaps.outer);
    auto walk = [&](auto& self, const Node* n, const Rect& box) -> void {
        if (n->id) {
            if (out.contains(*n->id)) return;  // the first leaf of a window is where it would go
            // Only `forced` is carried over, as insert leaves it on the node it splits.
            Node fresh;
            fresh.forced = n->forced;
            const Rect newcomer = divide(box, orient(fresh, box).stacked, 1.0).second;
            out[*n->id] = applyInnerGap(newcomer, tile, gaps.inner);
            return;
        }
        if (!n->first || !n->second) return;
        // Uses orient directly instead of layout, which would store orientations and records in
        // this tree.
        const auto [firstBox, secondBox] = divide(box, orient(*n, box).stacked, n->ratio);
        self(self, n->first.get(), firstBox);
        self(self, n->second.get(), secondBox);
    };
    walk(walk, root_.get(), tile);
    return out;
}

std::optional<DwindleTree::Snapshot> DwindleTree::snapshot() const {
    if (!root_) return std::nullopt;
    // The `forced` flag is not saved; the orientation it stood for survives in `preserved`.
    auto save = [](auto& self, const Node* n) -> std::shared_ptr<const Snapshot> {
        if (!n) return nullptr;
        return std::make_shared<const Snapshot>(n->id, n->ratio, n->preserved, self(self, n->first.get()),
                                                self(self, n->second.get()));
    };
    return *save(save, root_.get());
}

void DwindleTree::restore(const std::optional<Snapshot>& saved, const std::set<WindowID>& keeping) {
    root_.reset();
    if (!saved) return;
    std::set<WindowID> seen;
    // Builds and normalises in one walk: leaves keep their window (first occurrence only), splits
    // whose children both vanish disappear, a split with one surviving child is replaced by it.
    auto build = [&seen](auto& self, const Snapshot* s, int depth) -> NodePtr {
        // The root counts as depth 1. The limit also bounds the recursion.
        if (!s || depth > maxRestoreDepth) return nullptr;
        if (s->id) {
            // First children are built before second ones, so of a window saved twice the one
            // earlier in leaf order stays.
            if (!seen.insert(*s->id).second) return nullptr;
            auto leaf = Node::leaf(*s->id, nullptr);
            leaf->ratio = sanitizedRatio(s->ratio);
            leaf->preserved = s->preserved;
            return leaf;
        }
        NodePtr first = self(self, s->first.get(), depth + 1);
        NodePtr second = self(self, s->second.get(), depth + 1);
        if (!first || !second) return first ? first : second;
        auto split = std::make_shared<Node>();
        split->ratio = sanitizedRatio(s->ratio);
        split->preserved = s->preserved;
        first->parent = split.get();
        second->parent = split.get();
        split->first = std::move(first);
        split->second = std::move(second);
        return split;
    };
    root_ = build(build, &*saved, 1);
    if (root_) root_->parent = nullptr;
    // ids() returns a list of its own, so remove can reshape the tree during the loop.
    for (WindowID id : ids()) {
        if (!keeping.contains(id)) remove(id);
    }
}

}  // namespace vorn
