/*
 * Exercises the deck plan through its layer tree, its text lookups by key and its count of layer
 * writes. One machine description, varied only in its core count, feeds both tests. A layout
 * builds the layers for a rectangle, and updates then fill in live values. The order matters:
 * texts hold their initial values until an update follows the layout.
 */
#include <gtest/gtest.h>

#include "Vorn/theme/DeckPlan.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

struct DeckPlanTest : EffectsHome {
    static DeckPlan::Machine machine(int cores) {
        DeckPlan::Machine m;
        m.name = "bridge";
        m.user = "Ada Lovelace";
        m.model = "Standard PC";
        m.chip = "Ryzen 7";
        m.cores = cores;
        m.memoryGB = 32;
        m.os = "Debian GNU/Linux 12";
        m.bootTime = 1000;
        return m;
    }
};

TEST_F(DeckPlanTest, EmptyUnder601By401AndDrawnAbove) {
    DeckPlan plan(machine(8));
    EXPECT_TRUE(plan.root()->hidden);
    // The 600 wide area is refused although 500 would be high enough; one more point of width
    // makes even 401 high enough.
    plan.layout(CGRect(52, 30, 600, 500));
    EXPECT_TRUE(plan.root()->sublayers().empty());
    plan.layout(CGRect(52, 30, 601, 401));
    EXPECT_FALSE(plan.root()->sublayers().empty());
    EXPECT_EQ(plan.text("name"), "BRIDGE");
    EXPECT_EQ(plan.text("model"), "STANDARD PC");
    EXPECT_EQ(plan.text("lv2"), "32 GB");
    EXPECT_EQ(plan.text("lv3"), "ADA LOVELACE");
    EXPECT_EQ(plan.text("os"), "DEBIAN GNU/LINUX 12");
    EXPECT_EQ(plan.text("sub"), "DECK PLAN \u00B7 NO WINDOWS ON THIS WORKSPACE");
    EXPECT_EQ(plan.text("rv0"), "\u2014");
    EXPECT_EQ(plan.coreCells().size(), 8u);
    // 128 cores in the smallest area: every cell keeps a positive size.
    DeckPlan many(machine(128));
    many.layout(CGRect(0, 0, 601, 401));
    ASSERT_EQ(many.coreCells().size(), 128u);
    for (const auto& cell : many.coreCells()) EXPECT_GE(cell->bounds.height(), 1);
}

TEST_F(DeckPlanTest, UpdatesTouchOnlyWhatChanged) {
    DeckPlan plan(machine(4));
    // Uptime is wall time less bootTime: 91000 - 1000 = 90000 s, or 25 hours, hence the 1d 1h
    // below.
    plan.wallNow = [] { return int64_t(1000 + 90000); };
    CGRect area(52, 30, 1400, 880);
    plan.layout(area);
    auto first = plan.root()->sublayers().front();
    plan.layout(area);
    EXPECT_EQ(plan.root()->sublayers().front(), first) << "same rectangle: not rebuilt";

    DeckPlan::Live live;
    live.cpu = 0.5;
    live.cores = {1.0, 0.5};
    live.workspace = 2;
    plan.update(live);
    EXPECT_EQ(plan.text("rv0"), "50%");
    EXPECT_EQ(plan.text("bv0"), "\u2014") << "no fan: no speed, never the chip in its place";
    EXPECT_EQ(plan.text("bv1"), "1d 1h");
    EXPECT_EQ(plan.text("bv4"), "2 OF 9");
    // A cell's alpha is 0.18 + 0.72 × load, so half load gives 0.54. Cores 2 and 3 have no reading
    // in live.cores and show as idle at 0.18.
    const double alphas[] = {0.9, 0.54, 0.18, 0.18};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(plan.coreCells()[i]->backgroundColor->alpha, alphas[i], 1e-9);
    uint64_t writes = plan.writes();
    plan.update(live);
    EXPECT_EQ(plan.writes(), writes) << "unchanged values touch no layer";
    // A new rectangle rebuilds with the initial texts; the next update re-sends what differs.
    plan.layout(CGRect(52, 30, 1300, 880));
    EXPECT_EQ(plan.text("rv0"), "\u2014");
    plan.update(live);
    EXPECT_EQ(plan.text("rv0"), "50%");
    EXPECT_GT(plan.writes(), writes);
}

}  // namespace
}  // namespace vorn::test
