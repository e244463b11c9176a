/*
 * Media time is whatever the main run loop's clock reads now.
 */
#include "Platform/graphics/MediaTime.h"

#include "Platform/core/RunLoop.h"

namespace vorn {

double currentMediaTime() { return RunLoop::main().now(); }

}  // namespace vorn
