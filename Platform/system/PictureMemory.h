#pragma once
// Where the program's large pictures live in memory. A window's picture is megabytes (a full-screen
// window of the X desk 5.8 MB at 1600 × 900) and is kept, redrawn and dropped as windows change. The C
// library maps each large block on its own only until the first such block is freed; from then on it
// raises that threshold to the freed size and serves later pictures from the heap, whose freed pages
// it keeps. A desk at rest then held some ten megabytes of freed pictures for nothing.
//
// The smaller blocks stay in the heap, and start-up builds and drops a great many of them (files
// parsed, first layouts, each font's first glyphs), as does any burst of work later: the library
// keeps the pages it freed inside the heap for reuse and returns only what lies at its top, so they
// stay resident, used by nothing, until they are given back (about 1 MB on an X desk 20 s after
// start; before large blocks were mapped apart, 16 MB after ten minutes).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/core/RunLoop.h"

namespace vorn::PictureMemory {

// Blocks of this many bytes or more are mapped on their own and given back to the system when freed.
inline constexpr size_t kOwnMapping = size_t(512) << 10;

// Fixes the threshold at kOwnMapping for the rest of the run (before the first picture). Returns a
// line for the log.
std::string keepLargeBlocksApart();

// Gives the free pages inside the heap back now; the resident bytes that went (0 when none could be
// measured).
uint64_t giveBackFreedPages();

// Gives them back `settle` seconds from now, when start-up has come to rest, and then every `every`
// seconds (what a burst of work freed since). `logged` hears the first time's line.
void giveBackAfterStartAndEvery(RunLoop& loop, double settle, double every,
                                std::function<void(const std::string&)> logged);

}  // namespace vorn::PictureMemory
