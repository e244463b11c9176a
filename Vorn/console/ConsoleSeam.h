#pragma once
// The seam round the rail's elbow pair (the notch cut into the outer band at the gap, the flows in
// the pair's colours above and below it, their cuts and the ears), the 16 spectrum bars standing in
// the gap, and the cassette ridge: seven stacked amber silhouettes of the last spectrum frames.
// Both live displays tick every 0.05 s while the spectrum switch is on and motion is not reduced.
#include "Vorn/console/ConsolePart.h"

namespace vorn {

class ConsoleSeam : public ConsolePart {
public:
    explicit ConsoleSeam(ConsoleWindow& console) : ConsolePart(console) {}

    void updateSeamNotch();
    void startSpectrum();
    void stopSpectrum();
    void tickSpectrum();
    void layoutRidge(const CGRect& rect);
    void tickRidge();
    Path ridgePath(const std::vector<double>& frame, double shift) const;
    // Sets the outer band's width (the window manager's chrome redraw) and redraws the notch when it changed.
    void setBandOuter(double outer);
};

}  // namespace vorn
