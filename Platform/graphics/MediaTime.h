#pragma once
// The media time of the layer tree (CACurrentMediaTime): seconds on the main run loop's clock, so
// that tests drive animations by advancing a manual clock.
namespace vorn {

double currentMediaTime();

}  // namespace vorn
