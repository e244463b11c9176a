/*
 * Divides a tile into a centre and up to two side stacks. arrange has MasterCenterPlacement::of
 * deal the windows, sideWidths fix the side widths, and then writes frames and rails. Each rail
 * carries a tag that resize takes back, turning a drag into new side fractions or window weights
 * which show at the next arrange. Because resize reads the tile width, the split records and the
 * medium-tile flag left by the last arrange, it only makes sense after one. The fractions and
 * weights are written through clamping setters.
 */
#include "VornCore/layout/MasterCenterLayout.h"
#include "VornCore/layout/MasterCenterPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorn {

namespace {

constexpr double kMinMfact = 0.05, kMaxMfact = 0.95;
constexpr double kMinSideFrac = 0.08, kMaxSideFrac = 0.65;
// The floor above zero also keeps every weight total positive, which the divisions in arrange rely
// on.
constexpr double kMinWeight = 0.35, kMaxWeight = 3.0;
// Below this tile width everything is centre; below the wide width the sides share one stack.
constexpr double kNarrowTile = 1000;
constexpr double kWideTile = 1500;
// The narrowest a side stack is laid out (and dragged) to.
constexpr double kMinSideWidth = 500;
// The centre never claims more than this share of the tile from the sides.
constexpr double kMaxCentreShare = 0.84;
// On a medium tile with both side stacks the sides leave the centre at least this share.
constexpr double kMediumCentreShare = 0.5;
// Both sides together never take more than this share of the tile by a drag or a widening.
constexpr double kMaxSidesShare = 0.9;
// A drag between two windows leaves each at least this many points.
constexpr double kMinDraggedSize = 80;
constexpr std::int64_t kLeftBoundaryTag = 1, kRightBoundaryTag = 2;
// A rail's tag is its base plus the index of the window after it, starting at 1, so the second
// window of the left stack gives 101. The bases keep the two side stacks' tags apart for stacks of
// up to 50 windows.
constexpr std::int64_t kLeftStackTags = 100, kRightStackTags = 150, kCentreTags = 200;

// Assigns a clamped value; NaN, which no clamp can place, leaves the old value.
void assignClamped(double& field, double v, double lo, double hi) {
    if (std::isnan(v)) return;
    field = std::clamp(v, lo, hi);
}

bool holds(const std::vector<WindowID>& ids, WindowID id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

MasterCenterLayout::MasterCenterLayout(double mfact) {
    setMfact(mfact);
}

void MasterCenterLayout::setMfact(double v) {
    assignClamped(mfact_, v, kMinMfact, kMaxMfact);
}

void MasterCenterLayout::setLeftFrac(double v) {
    assignClamped(leftFrac_, v, kMinSideFrac, kMaxSideFrac);
}

void MasterCenterLayout::setRightFrac(double v) {
    assignClamped(rightFrac_, v, kMinSideFrac, kMaxSideFrac);
}

void MasterCenterLayout::setWeights(const std::map<WindowID, double>& weights) {
    weights_.clear();
    // The map was emptied first, so a NaN weight here finds no earlier value and becomes 1.0.
    for (const auto& [id, w] : weights) setWeight(id, w);
}

// Starts from the present weight, or 1.0 for a new window, so that a NaN leaves it as it was. A
// weight of 5 is stored as 3.0 and 0 as 0.35.
void MasterCenterLayout::setWeight(WindowID id, double weight) {
    double stored = 1.0;
    if (auto it = weights_.find(id); it != weights_.end()) stored = it->second;
    assignClamped(stored, weight, kMinWeight, kMaxWeight);
    weights_[id] = stored;
}

void MasterCenterLayout::resetWeight(WindowID id) {
    weights_.erase(id);
}

double MasterCenterLayout::weight(WindowID id) const {
    auto it = weights_.find(id);
    return it == weights_.end() ? 1.0 : it->second;
}

// The larger of the general column minimum and the window's own minimum, if it has one.
double MasterCenterLayout::baseWidth(WindowID id) const {
    auto it = minWidths.find(id);
    return std::max(sideBySideMinWidth, it == minWidths.end() ? 0.0 : it->second);
}

// Follows the sequence of order, not of the centre set, and passes over centre ids that are not in
// order. If none is left, the first window stands in, so a non-empty order has at least one
// master.
std::vector<WindowID> MasterCenterLayout::masters(const std::vector<WindowID>& order) const {
    std::vector<WindowID> out;
    for (WindowID id : order) {
        if (centre.contains(id)) out.push_back(id);
    }
    if (out.empty() && !order.empty()) out.push_back(order.front());
    return out;
}

std::vector<WindowID> MasterCenterLayout::slaves(const std::vector<WindowID>& order) const {
    const std::vector<WindowID> m = masters(order);
    std::vector<WindowID> out;
    for (WindowID id : order) {
        if (!holds(m, id)) out.push_back(id);
    }
    return out;
}

// Deals alternately, right first, until the smaller side is full, then gives the larger side the
// rest of its count, and alternates again after that. With right 3 and left 1 the indexes 0 to 5
// go right, left, right, right, right, left.
bool MasterCenterLayout::slaveGoesRight(int index, int right, int left) {
    const int m = std::min(left, right);
    if (index < 2 * m) return index % 2 == 0;
    const int f = index - 2 * m;
    if (right > left && f < right - left) return true;
    if (left > right && f < left - right) return false;
    return (f - std::abs(right - left)) % 2 == 0;
}

MasterCenterLayout::Sides MasterCenterLayout::dealSides(const std::vector<WindowID>& sides) const {
    Sides out;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const int index = static_cast<int>(i);
        // The counts apply only when both are set; with one missing, even indexes go right and odd
        // ones left.
        const bool right = leftCount && rightCount ? slaveGoesRight(index, *rightCount, *leftCount) : index % 2 == 0;
        (right ? out.right : out.left).push_back(sides[i]);
    }
    return out;
}

// The present number of slaves is the index a newcomer at the end of the order would get, so this
// must follow the same rule as dealSides.
bool MasterCenterLayout::nextSlaveIsRight(const std::vector<WindowID>& order) const {
    const int n = static_cast<int>(slaves(order).size());
    if (leftCount && rightCount) return slaveGoesRight(n, *rightCount, *leftCount);
    return n % 2 == 0;
}

// Gives no answer for a master or for a window that is not in order. The side is the dealt one,
// before a narrow or medium tile merges the stacks.
std::optional<bool> MasterCenterLayout::slaveIsRight(WindowID id, const std::vector<WindowID>& order) const {
    const std::vector<WindowID> s = slaves(order);
    if (!holds(s, id)) return std::nullopt;
    return holds(dealSides(s).right, id);
}

// Kept beside the layout pass, whose tile-width rules it shares.
MasterCenterPlacement MasterCenterPlacement::of(const MasterCenterLayout& layout, const std::vector<WindowID>& order,
                                                double tileWidth) {
    // The deal ignores the width; the branches below then merge stacks. On a narrow tile the
    // masters stay ahead of the left and then the right windows. In a single side stack the left
    // windows go below the right ones, so slaves a, b, c end up as a, c, b.
    MasterCenterPlacement out{layout.masters(order), layout.dealSides(layout.slaves(order))};
    MasterCenterLayout::Sides& sides = out.sides;
    if (tileWidth < kNarrowTile) {
        out.centre.insert(out.centre.end(), sides.left.begin(), sides.left.end());
        out.centre.insert(out.centre.end(), sides.right.begin(), sides.right.end());
        sides.left.clear();
        sides.right.clear();
    } else if (layout.oneSideStack(order, tileWidth)) {
        sides.right.insert(sides.right.end(), sides.left.begin(), sides.left.end());
        sides.left.clear();
    }
    return out;
}

bool MasterCenterLayout::oneSideStack(const std::vector<WindowID>& order, double tileWidth) const {
    return tileWidth >= kNarrowTile && tileWidth < kWideTile &&
           static_cast<int>(slaves(order).size()) <= 2 * sideCapacity;
}

// Only a medium tile with too many slaves for one stack lowers the minimum, because there the
// sides leave the centre just half. Two masters on a 1200-point tile then need at most 300 points
// each.
double MasterCenterLayout::centreMinimumPerMaster(const std::vector<WindowID>& order, double tileWidth) const {
    const int n = static_cast<int>(masters(order).size());
    if (n <= 0 || tileWidth < kNarrowTile || tileWidth >= kWideTile || oneSideStack(order, tileWidth))
        return sideBySideMinWidth;
    return std::min(sideBySideMinWidth, tileWidth * kMediumCentreShare / n);
}

bool MasterCenterLayout::newWindowGoesToCentre(const std::vector<WindowID>& order) const {
    if (order.empty()) return false;
    const int n = static_cast<int>(slaves(order).size());
    // Set side counts replace the capacity: with 2 and 1, a newcomer goes to the centre once there
    // are three slaves.
    if (leftCount && rightCount) return n >= *leftCount + *rightCount;
    return n >= 2 * sideCapacity;
}

// Takes the wanted widths in points, zero for an empty side, and returns those to lay out; the
// centre gets what remains. A zero side stays zero in each branch, which arrange uses to tell that
// there is no such stack.
MasterCenterLayout::SideWidths MasterCenterLayout::sideWidths(double left, double right, double tile) const {
    SideWidths out;
    if (tile < kNarrowTile) return out;
    if (tile < kWideTile && left > 0 && right > 0) {
        // Both stacks on a medium tile: two 500-point sides would leave the centre next to nothing,
        // so each side is its share, and the two together leave the centre at least half the tile.
        const double scale = std::min(1.0, tile * kMediumCentreShare / (left + right));
        out.left = left * scale;
        out.right = right * scale;
        return out;
    }
    if (tile < kWideTile) {
        // One stack alone is raised to 500 points, but leaves the centre 500 as well: on a
        // 1200-point tile it can take 700 at most.
        out.right = right <= 0 ? 0 : std::min(std::max(right, kMinSideWidth), tile - kMinSideWidth);
        out.left = left <= 0 ? 0 : std::min(std::max(left, kMinSideWidth), tile - kMinSideWidth - out.right);
        return out;
    }
    // A side narrower than the minimum is widened to it where the centre keeps the minimum too.
    out.left = left > 0 && left < kMinSideWidth && tile - kMinSideWidth - right >= kMinSideWidth ? kMinSideWidth : left;
    // Checks against the left width just settled, so the order of the two lines matters. On a
    // 1600-point tile, 300 and 300 both become 500 and the centre keeps 600.
    out.right = right > 0 && right < kMinSideWidth && tile - kMinSideWidth - out.left >= kMinSideWidth ? kMinSideWidth
                                                                                                     : right;
    return out;
}

double MasterCenterLayout::centreDemand(const std::vector<WindowID>& ids) const {
    double sum = 0;
    for (WindowID id : ids) sum += baseWidth(id);
    return sum;
}

// Each column gets its base width, and only what is left over is shared by weight. In 1000 points,
// bases of 400 and 400 with weights 1 and 3 give 450 and 550. If the bases don't fit, the columns
// add up to more than width, so arrange compares centreDemand first.
std::vector<double> MasterCenterLayout::centreWidths(const std::vector<WindowID>& ids, double width) const {
    double weightTotal = 0;
    for (WindowID id : ids) weightTotal += weight(id);
    const double rest = std::max(width - centreDemand(ids), 0.0);
    const double divisor = std::max(weightTotal, 0.0001);
    std::vector<double> out;
    out.reserve(ids.size());
    for (WindowID id : ids) out.push_back(baseWidth(id) + rest * weight(id) / divisor);
    return out;
}

// Shrinks both side fractions in proportion until the masters fit, and returns false if nothing
// had to change. Two masters of 500 points on a 1600-point tile need 0.625, so sides of 0.25 and
// 0.25 shrink to 0.1875 each.
bool MasterCenterLayout::reserveCentre(int masters, double tileWidth, std::optional<double> minPerMaster) {
    if (masters <= 0 || tileWidth <= 0) return false;
    const double p = minPerMaster.value_or(sideBySideMinWidth);
    // Capping the centre at 0.84 leaves 0.16, just enough for two sides at their lowest fraction
    // of 0.08.
    const double room = 1 - std::min(p * masters / tileWidth, kMaxCentreShare);
    const double e = leftFrac_ + rightFrac_;
    if (room >= e || e <= 0) return false;
    setLeftFrac(leftFrac_ * room / e);
    setRightFrac(rightFrac_ * room / e);
    return true;
}

// Widens one side to hold minWidth and never narrows it. On false the fractions are unchanged, so
// the caller can still place the window elsewhere.
bool MasterCenterLayout::accommodate(double minWidth, double tileWidth, bool right) {
    if (tileWidth <= 0) return false;
    const double side = right ? rightFrac_ : leftFrac_;
    const double other = right ? leftFrac_ : rightFrac_;
    // One point of slack keeps rounding from forcing a widening.
    if (minWidth <= tileWidth * side + 1) return true;
    const double f = minWidth / tileWidth;
    if (f > std::min(kMaxSidesShare - other, sideCap)) return false;
    right ? setRightFrac(f) : setLeftFrac(f);
    return true;
}

bool MasterCenterLayout::accommodate(double minWidth, double tileWidth, const std::vector<WindowID>& order) {
    return accommodate(minWidth, tileWidth, nextSlaveIsRight(order));
}

// Hands the old id's centre place, weight and minimum width to the new id, which loses its own
// weight or minimum where the old one had an entry.
void MasterCenterLayout::replace(WindowID old, WindowID with) {
    if (old == with) return;
    if (centre.erase(old) > 0) centre.insert(with);
    if (auto it = weights_.find(old); it != weights_.end()) {
        // Copied out before the erase, which makes the iterator invalid.
        const double w = it->second;
        weights_.erase(it);
        setWeight(with, w);
    }
    if (auto it = minWidths.find(old); it != minWidths.end()) {
        const double w = it->second;
        minWidths.erase(it);
        minWidths[with] = w;
    }
    if (centreStackedBy == old) centreStackedBy = with;
}

// Positive byPixels moves a line right or down. A boundary drag changes one side fraction; a split
// drag shifts weight between the two windows beside the rail. Unknown tags, such as those of an
// earlier arrangement, are ignored.
void MasterCenterLayout::resize(std::int64_t tag, double byPixels) {
    if (!std::isfinite(byPixels)) return;
    const double tile = lastTileW_;
    if (tag == kLeftBoundaryTag || tag == kRightBoundaryTag) {
        // After a layout of a tile of no width there is no side to move (and nothing to divide by).
        if (!(tile > 0)) return;
        // Both stacks on a medium tile have no 500-point floor; together they leave the centre half.
        const double lo = bothStacksOnMedium_ ? kMinSideFrac : kMinSideWidth / std::max(tile, 1.0);
        // The upper limit depends on the tile: with both stacks on a medium one, half the tile
        // less the other side; on a wide one, sideCap; otherwise whatever leaves the centre its
        // 500 points.
        const double cap = bothStacksOnMedium_ ? kMediumCentreShare - (tag == kLeftBoundaryTag ? rightFrac_ : leftFrac_)
                           : tile >= kWideTile ? sideCap
                                               : 1 - lo;
        if (tag == kLeftBoundaryTag) {
            const double x = leftFrac_ + byPixels / tile;
            // The limits are applied after the floor and win over it. They can fall below it, and
            // std::clamp does not allow its bounds to cross.
            setLeftFrac(std::min({kMaxSidesShare - rightFrac_, cap, std::max(lo, x)}));
        } else {
            // Moving the right boundary to the right makes the right side smaller, hence the
            // minus.
            const double x = rightFrac_ - byPixels / tile;
            setRightFrac(std::min({kMaxSidesShare - leftFrac_, cap, std::max(lo, x)}));
        }
        return;
    }
    auto it = splits_.find(tag);
    if (it == splits_.end()) return;
    // The record holds the length and weight total of the whole stack or row, from which the two
    // sizes are worked out again.
    const SplitRecord rec = it->second;
    if (!(rec.sum > 0)) return;
    const double wa = weight(rec.a);
    const double wb = weight(rec.b);
    const double sizeA = rec.length * wa / rec.sum;
    const double sizeB = rec.length * wb / rec.sum;
    const double pair = sizeA + sizeB;
    // Two windows of no height (a tile of no height) have no line between them to move.
    if (!(pair > 0)) return;
    // If the pair is shorter than 160 points both minimums cannot hold, and the outer min decides.
    const double newA = std::min(std::max(sizeA + byPixels, kMinDraggedSize), pair - kMinDraggedSize);
    const double f = newA / pair;
    const double avg = (wa + wb) / 2;
    // The two new weights add up to the old pair unless clamped, so the other windows keep their
    // share. In 1000 points with weights 1 and 1, a drag of 100 gives 600 to 400 and weights 1.2
    // and 0.8.
    setWeight(rec.a, avg * 2 * f);
    setWeight(rec.b, avg * (2 - 2 * f));
}

// Works inside the area less the outer gap, with J and H as the tile's width and height. It also
// changes state: it replaces the records resize needs and stores the side fractions actually used.
Arrangement MasterCenterLayout::arrange(const std::vector<WindowID>& order, const Rect& area, const Gaps& gaps) {
    const double J = std::max(area.w - 2 * gaps.outer, 0.0);
    const double H = std::max(area.h - 2 * gaps.outer, 0.0);
    const double x0 = area.x + gaps.outer;
    const double y0 = area.y + gaps.outer;
    lastTileW_ = J;
    // Cleared before the empty return, so that no rail of the previous arrangement can still be
    // dragged.
    splits_.clear();
    bothStacksOnMedium_ = false;
    if (order.empty()) return Arrangement(area, gaps, {}, {});

    MasterCenterPlacement where = MasterCenterPlacement::of(*this, order, J);
    std::vector<WindowID>& centreList = where.centre;
    Sides& sides = where.sides;

    bothStacksOnMedium_ = J < kWideTile && !sides.left.empty() && !sides.right.empty();
    const SideWidths widths = sideWidths(sides.left.empty() ? 0 : J * leftFrac_, sides.right.empty() ? 0 : J * rightFrac_, J);
    const double M = widths.left;
    const double Rw = widths.right;
    // Stores the width shown, so a later drag starts from the visible line. A left side of 0.2 on
    // a 1600-point tile that was widened to 500 points becomes 0.3125. An empty side has width
    // zero and keeps its fraction for later.
    if (M > 0) setLeftFrac(M / J);
    if (Rw > 0) setRightFrac(Rw / J);
    const double N = J - M - Rw;

    // A set maximum counts as at least one column and is not held to three. Without it, a tile 2.7
    // minimum widths wide allows two.
    const double columnsAllowed = maxCentreColumns
                                      ? std::max(*maxCentreColumns, 1)
                                      : std::clamp(std::trunc(J / std::max(sideBySideMinWidth, 1.0)), 1.0, 3.0);
    const double centreCount = static_cast<double>(centreList.size());
    // Columns are all or nothing: if the centre windows exceed the limit or don't fit at their
    // base widths, all of them are stacked.
    const bool asColumns = centreList.size() >= 2 && !centreStacked && columnsAllowed >= centreCount &&
                           N >= centreDemand(centreList);

    const Rect tile{x0, y0, J, H};
    FrameMap frames;
    std::vector<Rail> rails;
    auto weightTotal = [this](const std::vector<WindowID>& ids) {
        double s = 0;
        for (WindowID id : ids) s += weight(id);
        return s;
    };
    // One window above the other in a column of width `w` at `x`; the rail above window k is tag base + k.
    auto stack = [&](const std::vector<WindowID>& ids, double x, double w, std::int64_t base) {
        const double S = weightTotal(ids);
        double y = y0;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            // Heights follow the weights: 900 points with weights 1 and 2 give 300 and 600. An
            // empty list never gets here, so its zero total divides nothing.
            const double h = H * weight(ids[k]) / S;
            if (k >= 1) {
                const std::int64_t tag = base + static_cast<std::int64_t>(k);
                rails.push_back(Rail{{x, y}, {x + w, y}, Rail::Kind::split, tag});
                splits_[tag] = SplitRecord{ids[k - 1], ids[k], H, S};
            }
            // The gap is measured against the whole tile, not the column, so edges between columns
            // give way and those on the tile's border do not.
            frames[ids[k]] = applyInnerGap(Rect{x, y, w, h}, tile, gaps.inner);
            y += h;
        }
    };

    if (asColumns) {
        const double S = weightTotal(centreList);
        const std::vector<double> columnWidths = centreWidths(centreList, N);
        double x = x0 + M;
        for (std::size_t k = 0; k < centreList.size(); ++k) {
            if (k >= 1) {
                const std::int64_t tag = kCentreTags + static_cast<std::int64_t>(k);
                rails.push_back(Rail{{x, y0}, {x, y0 + H}, Rail::Kind::split, tag});
                splits_[tag] = SplitRecord{centreList[k - 1], centreList[k], N, S};
            }
            frames[centreList[k]] = applyInnerGap(Rect{x, y0, columnWidths[k], H}, tile, gaps.inner);
            x += columnWidths[k];
        }
    } else {
        stack(centreList, x0 + M, N, kCentreTags);
    }
    stack(sides.left, x0, M, kLeftStackTags);
    stack(sides.right, x0 + M + N, Rw, kRightStackTags);
    if (!sides.left.empty()) {
        // The side boundaries get no split record, because resize knows them by tag and changes
        // the fractions instead.
        rails.push_back(Rail{{x0 + M, y0}, {x0 + M, y0 + H}, Rail::Kind::split, kLeftBoundaryTag});
    }
    if (!sides.right.empty()) {
        rails.push_back(Rail{{x0 + M + N, y0}, {x0 + M + N, y0 + H}, Rail::Kind::split, kRightBoundaryTag});
    }
    return Arrangement(area, gaps, std::move(frames), std::move(rails));
}

}  // namespace vorn
