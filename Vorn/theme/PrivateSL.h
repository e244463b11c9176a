#pragma once
// Entry points of the window server's private framework, looked up by name on first use and kept
// for the life of the program: the tiled windows' real corner radii for the rails window's cut-outs.
// Without the framework or any of its six symbols there are no radii, and the caller's default
// applies. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Platform/graphics/Geometry.h"

namespace vorn::PrivateSL {

// The resolved corner radii of the windows the server knows, by window number; none when the
// framework, a symbol, the query or its iterator is missing, or for an empty list.
std::optional<std::map<uint32_t, CGSize>> resolvedRadii(const std::vector<uint32_t>& windows);
// One radius from a corner size: the larger side when both are finite, within 0 to 100, and the
// larger is over half a point.
std::optional<double> cornerRadius(CGSize size);

// Whether all six entry points resolved (looked up once, in order, stopping at the first missing).
bool tierAvailable();

// Forgets the looked-up entry points so that the next use looks again (tests).
void resetForTesting();

}  // namespace vorn::PrivateSL
