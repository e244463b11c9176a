// Swapping two tiles of a workspace: the leaves trade places and each slot keeps what it had, its
// place in the master-centre's centre and its weight, whichever window now holds it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "Vorn/windows/SwapTiles.h"
#include "Vorn/windows/WorkspaceState.h"

namespace vorn::test {
namespace {

TEST(SwapTiles, EachSlotKeepsItsCentrePlaceAndWeight) {
    constexpr WindowID a = 1, b = 2, c = 3;
    struct Case {
        const char* name;
        std::set<WindowID> centre, centreAfter;
        std::map<WindowID, double> weights, weightsAfter;
    };
    const Case cases[] = {
        {"neither in the centre, no weights", {}, {}, {}, {}},
        {"the first in the centre", {a}, {b}, {}, {}},
        {"the second in the centre", {b}, {a}, {}, {}},
        {"both in the centre", {a, b}, {a, b}, {}, {}},
        {"a third window untouched", {c}, {c}, {{c, 0.5}}, {{c, 0.5}}},
        {"one weight moves to the other", {}, {}, {{a, 2.0}}, {{b, 2.0}}},
        {"both weights trade", {a}, {b}, {{a, 2.0}, {b, 0.5}}, {{a, 0.5}, {b, 2.0}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        WorkspaceState space;
        for (WindowID id : {a, b, c}) space.tree.insert(id);
        const std::vector<WindowID> order = space.tree.ids();
        space.master.centre = k.centre;
        space.master.setWeights(k.weights);

        swapTiles(space, a, b);

        std::vector<WindowID> swapped = order;
        for (WindowID& id : swapped) id = id == a ? b : id == b ? a : id;
        EXPECT_EQ(space.tree.ids(), swapped);
        EXPECT_EQ(space.master.centre, k.centreAfter);
        EXPECT_EQ(space.master.weights(), k.weightsAfter);
    }
}

}  // namespace
}  // namespace vorn::test
