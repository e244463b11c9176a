#pragma once
// Where the kit sample of the sample renders puts its rail rows, its fill block and its foot elbow,
// for a view of a given height.
#include <string>
#include <vector>

#include "VornCore/theme/SkinShapes.h"

namespace vorn::KitSampleLayout {

struct Row {
    std::string name;  // "ALPHA", "BETA", "GAMMA"
    Rect block;
    friend bool operator==(const Row&, const Row&) = default;
};

struct Layout {
    std::vector<Row> rows;  // the rows that fit, in order; the first that does not fit ends them
    Rect fill;
    double footY = 0;  // the foot elbow spans footY … footY + 48
    friend bool operator==(const Layout&, const Layout&) = default;
};

Layout layout(double height);

}  // namespace vorn::KitSampleLayout
