#pragma once
// The red scanner bar of the DASH console's viewscreen: a dark well of eight segments whose
// brightness sweeps from end to end and back, a bright head with a fading tail, faster in pursuit
// (red alert). One precomputed keyframe animation per segment, in step with the media clock.
#include "Platform/graphics/Geometry.h"

namespace vorn {

class Layer;

namespace DASHScanner {

// Adds the well, and per segment a base and a glowing segment, to `layer`, placed by `well` in
// its coordinates. The caller removes them when it lays out again.
void build(Layer& layer, const CGRect& well, bool pursuit, double scale);

}  // namespace DASHScanner
}  // namespace vorn
