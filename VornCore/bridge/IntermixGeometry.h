#pragma once
// The intermix strip's shape and pace: the tube, two rows of cells per column, the five captions of
// the tall form, and the sweep period from the number of working agents. Pure.
#include <string>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::IntermixGeometry {

// 4.0 s less 0.8 s per working agent, never below 0.9 s.
double period(int workingAgents);
// Whether a new period restarts the sweep (more than 0.01 s apart).
bool restarts(double oldPeriod, double newPeriod);

struct Cell {
    Rect frame;
    int column = 0;
};
struct Shape {
    bool tall = false;  // 44 points and more: captions under the tube
    Rect tube;
    double cellRadius = 0;
    std::vector<Cell> cells;  // top then bottom row, column by column
    struct Caption {
        Rect frame;
        std::string text;
    };
    std::vector<Caption> captions;  // the non-empty ones, at their slots
};
Shape shape(double width, double height, const std::string& machine);

// The phase shift of column c of K: c ÷ K of a period behind column 0.
double beginOffset(int column, int columnsK, double period);

}  // namespace vorn::IntermixGeometry
