#pragma once
// A timing curve in the manner of CAMediaTimingFunction: a cubic Bézier from (0,0) to (1,1) with two
// control points, mapping elapsed fraction to progress.
namespace vorn {

class TimingFunction {
public:
    enum class Name { linear, easeIn, easeOut, easeInEaseOut, systemDefault };

    TimingFunction() = default;  // linear
    TimingFunction(double c1x, double c1y, double c2x, double c2y);
    static TimingFunction named(Name name);

    // Progress at elapsed fraction x (clamped to 0…1).
    double evaluate(double x) const;
    void controlPoints(double& c1x, double& c1y, double& c2x, double& c2y) const;

    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;

private:
    double c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

}  // namespace vorn
