/*
 * Computes the strip's layout and sweep timing from its size and the number of working agents.
 */
#include "VornCore/bridge/IntermixGeometry.h"

#include <algorithm>
#include <cmath>

namespace vorn::IntermixGeometry {

double period(int workingAgents) { return std::max(4.0 - 0.8 * workingAgents, 0.9); }

bool restarts(double oldPeriod, double newPeriod) { return std::fabs(oldPeriod - newPeriod) > 0.01; }

Shape shape(double W, double H, const std::string& machine) {
    Shape s;
    s.tall = H >= 44;
    const double top = s.tall ? 4 : 1;
    const double tubeH = s.tall ? 26 : std::max(H - 2, 14.0);
    s.tube = {0, top, W, tubeH};
    // Columns are 50 apart inside margins of 8, so a width of 416 gives 8; even a very narrow
    // strip keeps one.
    const int N = std::max(static_cast<int>(std::trunc((W - 16) / 50)), 1);
    const double C = std::max((tubeH - 13) * 0.5, 3.0);
    s.cellRadius = C / 2;
    for (int c = 0; c < N; ++c)
        for (int r = 0; r < 2; ++r) s.cells.push_back({Rect{8 + 50.0 * c, top + 5 + (C + 3) * r, 44, C}, c});
    if (s.tall) {
        const std::string texts[5] = {machine, "EPS 01", "INTERMIX", "EPS 02", "MATTER \u00B7 ANTIMATTER"};
        const double P = W - 16;
        // An empty machine name is skipped, yet the other captions keep their fifth of the width.
        for (int i = 0; i < 5; ++i)
            if (!texts[i].empty()) s.captions.push_back({Rect{8 + P * i / 5, tubeH + 4 + 3, P / 5 - 8, 12}, texts[i]});
    }
    return s;
}

double beginOffset(int column, int K, double period) {
    // Negative, so the sweep starts already under way: with period 4 and K 4, column 0 gets -4 and
    // column 1 gets -3.
    return -(1.0 - static_cast<double>(column) / static_cast<double>(std::max(K, 1))) * period;
}

}  // namespace vorn::IntermixGeometry
