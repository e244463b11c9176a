// The intermix strip's shapes and sweep periods.
#include <gtest/gtest.h>

#include "VornCore/bridge/IntermixGeometry.h"

namespace vorn {
namespace {

using namespace IntermixGeometry;

TEST(Intermix, PeriodsAndRestarts) {
    // Each step takes 0.8 seconds off the 4.0 of an empty strip. The fourth would reach 0.8 but
    // stops at the floor of 0.9, and so does everything tested above it.
    const std::pair<int, double> cases[] = {{0, 4.0}, {1, 3.2}, {2, 2.4}, {3, 1.6}, {4, 0.9}, {9, 0.9}};
    for (auto [n, p] : cases) EXPECT_NEAR(period(n), p, 1e-9) << n;
    EXPECT_TRUE(restarts(period(1), period(2)));
    // Both counts sit on the floor, so the period is unchanged and the running sweep is left
    // alone.
    EXPECT_FALSE(restarts(period(5), period(6)));
    EXPECT_TRUE(restarts(0, period(0)));  // a fresh build always starts the sweep
    // Offsets are negative, so a cell starts partway through its cycle: cell 2 of 4 with a 2
    // second period gives -2 × (1 - 2/4) = -1.
    EXPECT_DOUBLE_EQ(beginOffset(0, 4, 2.0), -2.0);
    EXPECT_DOUBLE_EQ(beginOffset(2, 4, 2.0), -1.0);
}

TEST(Intermix, TwentyTwoAndFortyFourPointForms) {
    const Shape strip = shape(400, 22, "HOST");
    EXPECT_FALSE(strip.tall);
    EXPECT_EQ(strip.tube, (Rect{0, 1, 400, 20}));
    // Two rows for each column, stored column by column: cells 0 and 1 share an x, and cell 13 is
    // in column 6.
    ASSERT_EQ(strip.cells.size(), 14u);  // (400 − 16) ÷ 50 = 7 columns
    EXPECT_EQ(strip.cells[0].frame, (Rect{8, 6, 44, 3.5}));
    EXPECT_EQ(strip.cells[1].frame, (Rect{8, 12.5, 44, 3.5}));
    EXPECT_EQ(strip.cells[13].column, 6);
    EXPECT_TRUE(strip.captions.empty());

    const Shape tall = shape(516, 44, "");
    EXPECT_TRUE(tall.tall);
    EXPECT_EQ(tall.tube, (Rect{0, 4, 516, 26}));
    EXPECT_EQ(tall.cells[0].frame.y, 9);
    EXPECT_EQ(tall.cells[1].frame.y, 18.5);
    EXPECT_EQ(tall.cells[0].frame.h, 6.5);
    ASSERT_EQ(tall.captions.size(), 4u);  // the empty machine name leaves its slot empty
    EXPECT_EQ(tall.captions[0].text, "EPS 01");
    // The first slot belongs to the machine name. Its absence does not shift the others, so "EPS
    // 01" still begins one 100 point slot in.
    EXPECT_EQ(tall.captions[0].frame, (Rect{8 + 100, 33, 92, 12}));
    EXPECT_FALSE(shape(516, 43.9, "").tall);
    EXPECT_EQ(shape(100, 22, "").cells.size(), 2u);  // narrower than 116: still one column
    // The tube is normally the height less 2, here 8, but it does not go below 14.
    EXPECT_EQ(shape(100, 10, "").tube.h, 14);
}

}  // namespace
}  // namespace vorn
