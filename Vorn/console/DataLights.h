#pragma once
// A row of small white dots in random groups that blink at random rates: a decorative instrument a
// console-styled board can hold among its views. It builds its dots when it is laid out at a new
// size (wider than 40 points, at least 4 high); each build draws a new pattern.
#include <functional>

#include "Vorn/theme/FlippedView.h"

namespace vorn {

class DataLights : public FlippedView {
public:
    explicit DataLights(CGRect frame);

    void layout() override;
    CGSize builtFor() const { return builtFor_; }

    // Uniform numbers in [0, 1); the system's random generator unless replaced.
    std::function<double()> random;

private:
    void rebuild();
    int below(int n);  // a random integer 0 … n − 1
    double pick();     // one of 1.0, 0.55 and 0.18

    CGSize builtFor_{0, 0};
};

}  // namespace vorn
