#include "Platform/system/PictureMemory.h"

#include <malloc.h>

#include <fmt/format.h>

namespace vorn::PictureMemory {

std::string keepLargeBlocksApart() {
    // Setting the threshold also stops the library moving it (and the heap's trim threshold) on its own.
    if (mallopt(M_MMAP_THRESHOLD, int(kOwnMapping)) != 1) return "memory: the C library kept its own threshold for large blocks";
    return fmt::format("memory: blocks of {} KB and more (pictures) mapped apart and given back when freed", kOwnMapping >> 10);
}

}  // namespace vorn::PictureMemory
