#pragma once
// The geometry of the seam around the rail's elbow pair and of the cassette ridge: where the notch,
// the flows and their cuts go for a gap and an outer band, how tall each spectrum bar stands, the
// ridge's kept frames and the 32 points of one ridge silhouette.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "VornCore/geometry/Rect.h"

namespace vorn::SeamPlan {

inline constexpr double flowReserve = 36;

struct Notch {
    bool notch = false;  // the cut in the band (and the ears)
    Rect notchFrame;
    bool flows = false;  // both flows and both cuts
    Rect flowUp, flowDown, cutUp, cutDown;
};
// `gap` from the upper block's bottom to the lower block's top; `x` the rail's inner edge;
// `top`/`bottom` the flow limits (reserve included); `hasColours` whether the pair has its colours.
Notch notch(std::optional<std::pair<double, double>> gap, bool hasColours, double bandOuter, double x, double top,
            double bottom);

// The height of seam bar i for the bands (missing bands and silence lie at the 2-point floor).
double barHeight(const std::vector<float>& bands, size_t i, bool hearing, double maxHeight);

// The last spectrum frames of the ridge, newest last, at most seven.
class RidgeHistory {
public:
    static constexpr size_t depth = 7;
    // One tick: appends the bands when hearing, else an empty frame unless already flat. False when
    // the tick does nothing (silent and already flat).
    bool tick(bool hearing, const std::vector<double>& bands);
    bool flat() const { return flat_; }
    void setFlat(bool flat) { flat_ = flat; }
    const std::vector<std::vector<double>>& frames() const { return frames_; }
    // The frame silhouette j (0 oldest … 6 newest) shows; empty when there is none.
    std::vector<double> frameFor(size_t j) const;

private:
    std::vector<std::vector<double>> frames_;
    bool flat_ = true;
};

// The 32 points of a silhouette: bands 15 … 0, 0 … 15 from top to bottom inside `rect`, pushed right
// by the level (levels up to 0.2 draw nothing) and by up to `shift` once they carry sound.
std::array<Point, 32> ridgePoints(const std::vector<double>& frame, double shift, const Rect& rect);

}  // namespace vorn::SeamPlan
