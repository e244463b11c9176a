// The parking corner of a display among its neighbours, where a parked window lands, and the drift
// test over every display's visible frame.
#include <gtest/gtest.h>

#include "VornCore/windows/ParkingCorner.h"

namespace vorn {
namespace {

using ParkingCorner::Corner;

struct CornerCase {
    const char* name;
    Rect bounds;
    Rect visible;
    std::vector<Rect> others;
    Corner expected;
};

TEST(ParkingCorner, CornerBordersNoOtherDisplay) {
    const Rect main{0, 0, 1440, 900}, mainVisible{0, 25, 1440, 800};
    const CornerCase cases[] = {
        {"alone", main, mainVisible, {}, Corner::bottomRight},
        {"neighbour to the right", main, mainVisible, {{1440, 0, 1920, 1080}}, Corner::bottomLeft},
        {"neighbour to the left", main, mainVisible, {{-1920, 0, 1920, 1080}}, Corner::bottomRight},
        {"right and left", main, mainVisible, {{1440, 0, 1920, 1080}, {-1920, 0, 1920, 1080}}, Corner::topRight},
        {"display below", main, mainVisible, {{0, 900, 1440, 900}}, Corner::topRight},
        {"display above", {0, 900, 1440, 900}, {0, 900, 1440, 875}, {main}, Corner::bottomRight},
        {"below and right", main, mainVisible, {{0, 900, 1440, 900}, {1440, 0, 1920, 1080}}, Corner::topLeft},
        {"diagonal far away", main, mainVisible, {{5000, 5000, 800, 600}}, Corner::bottomRight},
    };
    for (const auto& c : cases) EXPECT_EQ(ParkingCorner::choose(c.bounds, c.visible, c.others), c.expected) << c.name;
}

TEST(ParkingCorner, OriginLeavesOnePointInside) {
    const Rect visible{0, 25, 1440, 800};
    struct Case {
        Corner corner;
        Point origin;
    };
    for (const auto& c : {Case{Corner::bottomRight, {1439, 824}}, Case{Corner::bottomLeft, {-499, 824}},
                          Case{Corner::topRight, {1439, -374}}, Case{Corner::topLeft, {-499, -374}}}) {
        Point o = ParkingCorner::origin(c.corner, visible, 500, 400);
        EXPECT_EQ(o, c.origin) << int(c.corner);
        Rect parked{o.x, o.y, 500, 400};
        EXPECT_DOUBLE_EQ(ParkingCorner::onScreenFraction(parked, {visible}), 1.0 / (500 * 400)) << int(c.corner);
    }
}

TEST(ParkingCorner, DriftCountsEveryDisplay) {
    const std::vector<Rect> visibles{{0, 25, 1440, 800}, {1440, 25, 1920, 1055}};
    // Parked bottom-right of the left display, it lies wholly on the right display: drifted.
    EXPECT_TRUE(ParkingCorner::hasDrifted({1439, 824, 500, 200}, visibles));
    EXPECT_FALSE(ParkingCorner::hasDrifted({1439, 824, 500, 200}, {visibles[0]}));
    // A quarter exactly is still parked; a window of no area never drifted.
    EXPECT_FALSE(ParkingCorner::hasDrifted({-300, 25, 400, 100}, visibles));
    EXPECT_TRUE(ParkingCorner::hasDrifted({-299, 25, 400, 100}, visibles));
    EXPECT_FALSE(ParkingCorner::hasDrifted({100, 100, 0, 300}, visibles));
    EXPECT_DOUBLE_EQ(ParkingCorner::onScreenFraction({1340, 100, 200, 100}, visibles), 1.0);
}

}  // namespace
}  // namespace vorn
