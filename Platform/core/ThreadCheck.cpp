/*
 * Prints the offending call to standard error, flushes it and aborts the process.
 */
#include "Platform/core/ThreadCheck.h"

#include <cstdio>
#include <cstdlib>

namespace vorn {

void threadCheckFailed(const char* call) {
    std::fprintf(stderr, "thread check failed: %s called off its loop's thread\n", call);
    std::fflush(stderr);
    std::abort();
}

}  // namespace vorn
