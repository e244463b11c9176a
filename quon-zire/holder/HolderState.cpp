/*
 * Joins the real-time clock's seconds and nanoseconds into one double: 2 s and 500000000 ns give
 * 2.5.
 */
#include "quon-zire/holder/HolderState.h"

#include <ctime>

namespace quon {

double now_secs() {
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace quon
