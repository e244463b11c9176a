/*
 * Checks the timing of a wave that spreads from an origin over a set of points.
 * `PowerUpPlan::delays` gives one delay per point, in input order, and `tileCue` and `total`
 * derive their moments from the same span.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VornCore/theme/PowerUpPlan.h"

namespace vorn {
namespace {

TEST(PowerUpPlan, DelaysAreWholeStepsInProportionToDistance) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool reduceMotion;
        std::vector<double> delays;
    };
    const Point o{10, 20};
    // The farthest point gets the whole span of 1.8, which is 30 steps of 0.06. At distance 45 of
    // 90 that makes 15 steps; at distance 1 it is 0.02, less than one step, so the delay is 0.
    const std::vector<Case> cases = {
        {"empty", {}, false, {}},
        {"distances 0, 1, 45, 90",
         {{10, 20}, {11, 20}, {10, 65}, {100, 20}},
         false,
         {0, 0, 0.06 * 15, 0.06 * 30}},
        {"reduce motion", {{11, 20}, {100, 20}, {10, 65}}, true, {0, 0, 0}},
        {"every point at the origin", {{10, 20}, {10, 20}}, false, {0, 0}},
        {"a diagonal 3-4-5", {{13, 24}, {16, 28}}, false, {0.06 * 15, 0.06 * 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = PowerUpPlan::delays(c.points, o, c.reduceMotion, 1.8, 0.06);
        ASSERT_EQ(got.size(), c.delays.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.delays[i]) << i;
    }
}

TEST(PowerUpPlan, TheTileCueFallsHalfWayAndTheWaveEndsARevealAfterTheSpan) {
    EXPECT_DOUBLE_EQ(PowerUpPlan::tileCue(1.8), 0.9);
    EXPECT_DOUBLE_EQ(PowerUpPlan::total(1.8), 2.16);
    // Without an argument the span is 1.8, and the wave ends 0.36 after it.
    EXPECT_DOUBLE_EQ(PowerUpPlan::total(), 2.16);
}

TEST(PowerUpPlan, UnusableInputGivesNoWave) {
    const std::vector<Point> points = {{0, 0}, {INFINITY, 0}, {5, NAN}};
    // One infinite or NaN coordinate sets the delays of all points to 0, including the valid ones.
    for (double v : PowerUpPlan::delays(points, {0, 0}, false, 1.8, 0.06)) EXPECT_EQ(v, 0);
    // A step of 0 cannot divide the span into whole steps, so there is no wave either.
    for (double v : PowerUpPlan::delays({{0, 0}, {5, 5}}, {0, 0}, false, 1.8, 0)) EXPECT_EQ(v, 0);
}

}  // namespace
}  // namespace vorn
