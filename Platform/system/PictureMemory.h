#pragma once
// Where the program's large pictures live in memory. A window's picture is megabytes (a full-screen
// window of the X desk 5.8 MB at 1600 × 900) and is kept, redrawn and dropped as windows change. The C
// library maps each large block on its own only until the first such block is freed; from then on it
// raises that threshold to the freed size and serves later pictures from the heap, whose freed pages
// it keeps. A desk at rest then held some ten megabytes of freed pictures for nothing.
#include <cstddef>
#include <string>

namespace vorn::PictureMemory {

// Blocks of this many bytes or more are mapped on their own and given back to the system when freed.
inline constexpr size_t kOwnMapping = size_t(512) << 10;

// Fixes the threshold at kOwnMapping for the rest of the run (before the first picture). Returns a
// line for the log.
std::string keepLargeBlocksApart();

}  // namespace vorn::PictureMemory
