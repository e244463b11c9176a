#pragma once
// The DASH scanner's sweep: a head that runs across eight segments and back once per period, each
// segment's brightness falling off exponentially with its distance from the head.
#include <vector>

namespace vorn::ScannerSweep {

inline constexpr int kSegments = 8;
inline constexpr int kKeyframes = 49;

// Seconds per sweep there and back.
inline constexpr double period(bool pursuit) { return pursuit ? 1.44 : 3.1; }
// The 49 opacity keyframes of segment k (0 at the left), at key times i / 48.
std::vector<float> keyframes(int segment);
// Where a scanner's animation stands when it starts at media time `now`: every scanner runs in
// step with the media clock.
double phase(double now, double period);
// The fixed opacity of segment k under Reduce Motion: the fifth lit, the others faint.
inline constexpr double stillOpacity(int segment) { return segment == 4 ? 1.0 : 0.05; }

}  // namespace vorn::ScannerSweep
