/*
 * Controls how the C library's allocator, shared by the whole process, hands memory back to the
 * system. One call fixes the size from which blocks get their own mapping, another trims the heap
 * and compares resident memory before and after, and a third puts that trim on the run loop.
 */
#include "Platform/system/PictureMemory.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include <fmt/format.h>

namespace vorn::PictureMemory {

namespace {

// Resident bytes of this process, from its statm; 0 when unreadable.
uint64_t residentBytesNow() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return read == 2 ? uint64_t(resident) * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

std::string keepLargeBlocksApart() {
    // Setting the threshold also stops the library moving it (and the heap's trim threshold) on its own.
    if (mallopt(M_MMAP_THRESHOLD, int(kOwnMapping)) != 1) return "memory: the C library kept its own threshold for large blocks";
    return fmt::format("memory: blocks of {} KB and more (pictures) mapped apart and given back when freed", kOwnMapping >> 10);
}

}  // namespace vorn::PictureMemory

namespace vorn::PictureMemory {

uint64_t giveBackFreedPages() {
    const uint64_t before = residentBytesNow();
    ::malloc_trim(0);
    const uint64_t after = residentBytesNow();
    // Resident memory may also grow between the two readings; the test keeps the unsigned
    // subtraction from wrapping.
    return before > after ? before - after : 0;
}

void giveBackAfterStartAndEvery(RunLoop& loop, double settle, double every,
                                std::function<void(const std::string&)> logged) {
    loop.after(settle, [&loop, every, logged = std::move(logged)] {
        const uint64_t freed = giveBackFreedPages();
        if (logged)
            logged(fmt::format("memory: {:.1f} MB of freed heap given back once start-up came to rest",
                               double(freed) / 1048576.0));
        // Set up inside the first callback, so the repeats start only after the settling delay.
        // The loop is held by reference and must outlive both callbacks.
        loop.everyAligned(every, [] { (void)giveBackFreedPages(); });
    });
}

}  // namespace vorn::PictureMemory
