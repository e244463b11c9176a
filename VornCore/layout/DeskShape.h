#pragma once
// Desk shapes: how many windows stand in the left stack, how the centre is divided (columns side by
// side or rows one above the other) and how many stand in the right stack, with the short text form
// "2 | 1 1 | 2" or "1 | 4r | 1". Also the shapes offered for a number of windows, the dealing of a
// window order into a shape by priority, and the applications whose windows count as ambient.
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VornCore/layout/MasterCenterLayout.h"
#include "VornCore/text/RawValue.h"

namespace vorn {

enum class Priority { focus, normal, ambient };

inline constexpr RawCase<Priority> kPriorityCases[]{
    {Priority::focus, "focus"}, {Priority::normal, "normal"}, {Priority::ambient, "ambient"}};
constexpr std::span<const RawCase<Priority>> rawCases(Priority) { return kPriorityCases; }

namespace AmbientApps {
// Bundle identifiers and application names whose windows count as ambient, matched exactly.
const std::set<std::string>& bundles();
const std::set<std::string>& names();
}  // namespace AmbientApps

struct DeskShape {
    struct Centre {
        enum class Kind { columns, rows };
        Kind kind = Kind::columns;
        int n = 1;

        static Centre columns(int n) { return {Kind::columns, n}; }
        static Centre rows(int n) { return {Kind::rows, n}; }
        int count() const { return n; }
        bool operator==(const Centre&) const = default;
    };

    template <class Key>
    struct Dealt {
        std::vector<Key> centre;
        std::vector<Key> right;
        std::vector<Key> left;
        std::vector<Key> sides;
    };

    int left = 0;
    Centre centre;
    int right = 0;

    DeskShape(int left, Centre centre, int right) : left(left), centre(centre), right(right) {}

    // The shape a text form describes; none when the text is not a valid shape.
    static std::optional<DeskShape> fromSpec(std::string_view spec);

    // The canonical text form.
    std::string spec() const;
    std::string description() const { return spec(); }
    int count() const { return left + centre.count() + right; }
    bool centreColumns() const { return centre.kind == Centre::Kind::columns; }
    bool operator==(const DeskShape&) const = default;

    // The shapes offered for `count` windows on a tile `tileWidth` wide, best first. The caller
    // passes headroom >= 1, perStretch >= 0 and limit >= 0.
    static std::vector<DeskShape> enumerate(int count, double tileWidth, double minColumnWidth, double sideFraction,
                                            int headroom, int perStretch, int limit);

    // Deals a window order into this shape: the most important windows fill the centre, and the
    // background windows are the first to go to the sides.
    template <class Key, class PriorityOf>
    Dealt<Key> deal(const std::vector<Key>& order, PriorityOf priorityOf) const;
};

template <class Key, class PriorityOf>
DeskShape::Dealt<Key> DeskShape::deal(const std::vector<Key>& order, PriorityOf priorityOf) const {
    std::vector<Priority> ranks;
    ranks.reserve(order.size());
    for (const Key& key : order) ranks.push_back(priorityOf(key));
    auto pick = [&](Priority p, std::vector<size_t>& into) {
        for (size_t i = 0; i < order.size(); ++i) {
            if (ranks[i] == p) into.push_back(i);
        }
    };
    std::vector<size_t> ranking;
    pick(Priority::focus, ranking);
    pick(Priority::normal, ranking);
    pick(Priority::ambient, ranking);

    Dealt<Key> out;
    std::vector<bool> inCentre(order.size(), false);
    for (size_t i = 0; i < ranking.size() && static_cast<int>(i) < centre.count(); ++i) {
        inCentre[ranking[i]] = true;
        out.centre.push_back(order[ranking[i]]);
    }
    std::vector<size_t> sides;
    pick(Priority::ambient, sides);
    pick(Priority::normal, sides);
    pick(Priority::focus, sides);
    int index = 0;
    for (size_t i : sides) {
        if (inCentre[i]) continue;
        out.sides.push_back(order[i]);
        (MasterCenterLayout::slaveGoesRight(index, right, left) ? out.right : out.left).push_back(order[i]);
        ++index;
    }
    return out;
}

}  // namespace vorn

template <>
struct std::hash<vorn::DeskShape> {
    size_t operator()(const vorn::DeskShape& s) const noexcept {
        size_t h = static_cast<size_t>(s.left);
        h = h * 31 + static_cast<size_t>(s.centre.kind);
        h = h * 31 + static_cast<size_t>(s.centre.n);
        return h * 31 + static_cast<size_t>(s.right);
    }
};
