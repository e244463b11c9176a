/*
 * Two ways of dealing windows to the sides, both keeping the order within each input list.
 */
#include "VornCore/control/ArrangeColumns.h"

#include "VornCore/layout/MasterCenterLayout.h"

namespace vorn::ArrangeColumns {

std::vector<WindowID> sides(const std::vector<WindowID>& right, const std::vector<WindowID>& left) {
    std::vector<WindowID> out;
    size_t r = 0, l = 0;
    const int rightCount = int(right.size());
    const int leftCount = int(left.size());
    for (int m = 0; r < right.size() || l < left.size(); ++m) {
        bool goesRight = MasterCenterLayout::slaveGoesRight(m, rightCount, leftCount);
        // Each turn takes exactly one window, because the loop condition ensures that whichever
        // side is the fallback still has one.
        if (goesRight ? r < right.size() : l >= left.size()) out.push_back(right[r++]);
        else out.push_back(left[l++]);
    }
    return out;
}

Columns dealOthers(std::vector<WindowID> left, std::vector<WindowID> centre, std::vector<WindowID> right,
                   const std::vector<WindowID>& others) {
    // Ties go left: with one window left, none right and three others, they go right, left, right.
    for (WindowID id : others) (right.size() < left.size() ? right : left).push_back(id);
    return {std::move(left), std::move(centre), std::move(right)};
}

}  // namespace vorn::ArrangeColumns
